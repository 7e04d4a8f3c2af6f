/*
 * Turns a firmware-information record into text lines and passes them on one by one, in a fixed
 * order. Numbers and single characters go through one printf-style helper, which bounds the length
 * and keeps zero bytes.
 */
#include "app/FirmwareInfoLines.h"

#include "platform/LineSink.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace app
{
namespace
{
/** Formats one line (cut at 127 characters) and hands it on whole, zero bytes included. */
__attribute__ ((format (printf, 1, 2))) void reportFormattedLine (const char* format, ...)
{
    char line[128];
    va_list values;
    va_start (values, format);
    const auto length = std::vsnprintf (line, sizeof (line), format, values);
    va_end (values);

    // vsnprintf returns the length the whole text needed, not what fitted: a 200-character line
    // returns 200 and is cut to 127 here. Passing the length explicitly keeps text after a zero
    // byte, which a plain C string would lose. A negative return is a formatting error, and the
    // line is dropped.
    if (length >= 0)
        platform::reportLine (std::string (line, std::min (static_cast<size_t> (length), sizeof (line) - 1)));
}
} // namespace

void reportFirmwareInformation (const protocol::bootloader::FwInfo& info)
{
    const auto& name = info.deviceName;
    const auto& boot = info.bootloaderVersion;
    const auto& bt = info.btVersion;
    const auto& fw = info.fwVersion;

    platform::reportLine ("Got FW Info:");
    // The name is printed as exactly four characters, so it needs no terminating zero.
    reportFormattedLine ("Device Name: %c%c%c%c", name[0], name[1], name[2], name[3]);
    reportFormattedLine ("Device Type Code: %d", static_cast<int> (info.deviceTypeCode));
    reportFormattedLine ("Bootloader Version: %d.%d.%d.%d", boot[0], boot[1], boot[2], boot[3]);
    reportFormattedLine ("BT Version: %c%c%c%c", bt[0], bt[1], bt[2], bt[3]);
    reportFormattedLine ("FW Version: %d.%d.%d.%d", fw[0], fw[1], fw[2], fw[3]);
    reportFormattedLine ("FW Length: %d", static_cast<int> (info.fwLength));
    reportFormattedLine ("Checksum: %d", static_cast<int> (info.checksum));

    // The amplifier's eighth sector pair is not shown.
    for (size_t i = 0; i < 7; ++i)
        reportFormattedLine ("Sector len: %d & checksum: %d",
                             static_cast<int> (info.sectors[i].length), static_cast<int> (info.sectors[i].checksum));
}
} // namespace app
