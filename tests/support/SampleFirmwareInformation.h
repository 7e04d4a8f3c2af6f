#pragma once

#include "protocol/BootloaderMessages.h"

namespace testsupport
{
/** A firmware-information record with a distinct value in every field, for tests that check
    how each field is read, printed or handed on. */
inline protocol::bootloader::FwInfo sampleFirmwareInformation()
{
    protocol::bootloader::FwInfo info;
    info.deviceName = { 'O', 'G', 'O', '1' };
    info.deviceTypeCode = 10;
    info.bootloaderVersion = { 1, 2, 0, 0 };
    info.btVersion = { '0', '2', '1', '7' };
    info.fwVersion = { 1, 13, 0, 189 };
    info.fwLength = 187735;
    info.checksum = -5;

    for (int i = 0; i < 8; ++i)
        info.sectors[static_cast<size_t> (i)] = { 100 + i, -i };

    return info;
}
} // namespace testsupport
