/*
 * Reads the amplifier's battery voltage through the bootloader session and formats it for the
 * warnings, keeping a missing answer distinct from zero.
 */
#include "update/BatteryCheck.h"

#include "session/Bootloader.h"

#include <cstdio>

namespace update
{
std::string BatteryCheck::voltageText() const
{
    if (! millivolts)
        return "unknown";

    char text[16] {};
    // Hundredths are cut, not rounded, so 3499 shows as "3.49 V", not as the 3.50 limit.
    std::snprintf (text, sizeof (text), "%d.%02d V", *millivolts / 1000, (*millivolts % 1000) / 10);
    return text;
}

BatteryCheck checkBattery (device::AmplifierDevice& device)
{
    BatteryCheck check;

    if (const auto battery = session::Bootloader (&device).readBattery())
        check.millivolts = battery->voltage;

    return check;
}
} // namespace update
