#pragma once

#include "protocol/BootloaderMessages.h"

namespace update
{
/** Formats one report line from a C format string and hands it to protocol::reportLine whole:
    a "%c" of a zero byte stays in the line (support scripts read the lines as printed). Lines
    longer than 127 characters are cut there. */
__attribute__ ((format (printf, 1, 2))) void reportFormattedLine (const char* format, ...);

/** Hands the firmware-information record to protocol::reportLine in the console's wording:
    "Got FW Info:", then "Device Name: OGO1", "Device Type Code: 10", "Bootloader Version: a.b.c.d",
    "BT Version: 1.06", "FW Version: a.b.c.d", "FW Length: n", "Checksum: n" and the first seven
    sector pairs as "Sector len: n & checksum: n". */
void reportFirmwareInformation (const protocol::bootloader::FwInfo& info);
} // namespace update
