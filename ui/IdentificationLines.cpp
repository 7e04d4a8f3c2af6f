/*
 * Turns the one listener callback overridden here into two reported lines, name before serial.
 */
#include "ui/IdentificationLines.h"

#include "platform/LineSink.h"

namespace ui
{
void IdentificationLines::amplifierNamed (const std::string& name, const std::string& serial)
{
    platform::reportLine ("Connected device name:" + name);
    platform::reportLine ("Connected device sn:" + serial);
}
} // namespace ui
