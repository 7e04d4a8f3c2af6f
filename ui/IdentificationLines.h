#pragma once

#include "update/DeviceIdentification.h"

namespace ui
{
/** Says what the window's identification heard in its fixed lines, to platform::reportLine:
    "Connected device name:NAME" and "Connected device sn:SERIAL". Any thread. */
class IdentificationLines final : public update::IdentificationListener
{
public:
    void amplifierNamed (const std::string& name, const std::string& serial) override;
};
} // namespace ui
