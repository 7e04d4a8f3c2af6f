#pragma once

#include <string>

namespace device
{
class DeviceManager;
}

namespace app
{
/** The console operations behind the command-line options.

    Each finds the first amplifier through the console run's device manager, connects to it,
    does one job, prints its report to standard output and disconnects. They return true on
    success; the process exit status does not depend on it.
*/
bool runFirmwareUpdateFromFile (device::DeviceManager& devices, const std::string& imagePath);
bool runFactoryReset (device::DeviceManager& devices);
bool runBluetoothUpdate (device::DeviceManager& devices);
bool printDeviceVersions (device::DeviceManager& devices);
bool printBatteryStatus (device::DeviceManager& devices);
} // namespace app
