#pragma once

#include <string>

namespace app
{
/** The console operations behind the command-line options.

    Each finds the amplifier, connects to it, does one job, prints its report to standard
    output and disconnects. They return true on success; the process exit status does not
    depend on it.
*/
bool runFirmwareUpdateFromFile (const std::string& imagePath);
bool runFactoryReset();
bool runBluetoothUpdate();
bool printDeviceVersions();
bool printBatteryStatus();
} // namespace app
