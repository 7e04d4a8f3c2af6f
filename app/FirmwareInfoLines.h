#pragma once

#include "protocol/BootloaderMessages.h"

namespace app
{
/** Hands the firmware-information record an MCU update read in update mode to
    platform::reportLine in the console's wording: "Got FW Info:", then "Device Name: OGO1",
    "Device Type Code: 10", "Bootloader Version: a.b.c.d", "BT Version: 1.06",
    "FW Version: a.b.c.d", "FW Length: n", "Checksum: n" and the first seven sector pairs as
    "Sector len: n & checksum: n". Each line is formatted as with printf and handed on whole:
    a "%c" of a zero byte stays in the line (support scripts read the lines as printed). */
void reportFirmwareInformation (const protocol::bootloader::FwInfo& info);
} // namespace app
