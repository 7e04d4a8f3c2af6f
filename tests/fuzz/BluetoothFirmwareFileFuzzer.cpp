// Feeds arbitrary bytes as "ble_firmware.fw" to the file parser.

#include "update/vendor/BluetoothFirmwareFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    bluetoothfw::FirmwareFile file;

    if (bluetoothfw::parseFirmwareFile (data, size, file) != bluetoothfw::FileResult::ok)
        return 0;

    // A file that is taken has a printable version and a payload that matches its CRC.
    if (! bluetoothfw::isValidVersionText (file.version) || file.payload.empty()
        || bluetoothfw::crc32 (file.payload.data(), file.payload.size()) != file.crc)
        std::abort();

    return 0;
}
