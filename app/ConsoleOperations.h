#pragma once

#include <juce_core/juce_core.h>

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
    success; the process exit status does not depend on it. The two updates record their attempt
    in the update history, naming runLogFile (this run's log; none without one).
*/
bool runFirmwareUpdateFromFile (device::DeviceManager& devices, const std::string& imagePath, const juce::File& runLogFile = {});
bool runFactoryReset (device::DeviceManager& devices);
bool runBluetoothUpdate (device::DeviceManager& devices, const juce::File& runLogFile = {});
bool printDeviceVersions (device::DeviceManager& devices);
bool printBatteryStatus (device::DeviceManager& devices);
} // namespace app
