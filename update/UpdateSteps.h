#pragma once

#include "session/OperationResult.h"
#include "update/BluetoothDownloadListener.h"
#include "update/UpdateCallbacks.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace device
{
class AmplifierDevice;
class DeviceManager;
}

/** The steps on the amplifier that the console operations and the window's update run share,
    each on the current amplifier of the device manager it is given. None of them prints: what a
    caller shows it learns from the results and callbacks. The first amplifier is reached with
    DeviceManager::scanAndConnectFirst. */
namespace update
{
/** Scans the MIDI ports and connects to the amplifier whose serial number is serial (the first
    found when serial is empty). An amplifier the system says is plugged in elsewhere than
    usbLocation (when that is known) is left alone; any other found is only asked for its serial
    number and let go again. Returns true when that gave a current amplifier with this serial. */
bool connectAmplifierWithSerial (device::DeviceManager& manager, const std::string& serial, const std::string& usbLocation = {});

/** "SetFwStatus" 2 to the current amplifier: it hands its USB link over to the Bluetooth
    module's updater. False when there is no current amplifier or the command was not sent. */
bool enterBluetoothUpdateMode (device::DeviceManager& manager);

/** "SetFwStatus" 1 to device: it leaves update mode and runs its firmware again. Never after a
    partly written MCU image. */
void leaveUpdateMode (device::AmplifierDevice& device);

/** The names of the MIDI inputs that may be an amplifier's (those a scan would probe), listed
    on the message thread; nothing is opened or sent. */
std::vector<std::string> amplifierInputNames (device::DeviceManager& manager);

/** The version text of "ble_firmware.fw" in the working directory as the vendor library reads
    it: empty without a library object or version text, nothing when the library refused the file. */
std::optional<std::string> readBluetoothFileVersion();

/** How the Bluetooth download went: the library's own result and the last result the module
    reported to the listener. */
struct BluetoothDownloadOutcome
{
    int32_t downloaded = 0;  ///< BluetoothFirmwareUpdater::download, or ours for an unusable file
    int32_t reported = 0;    ///< the last onResult value (0 when none came)

    /** True when code() is the value of the module's end event, the module's own failure code;
        false when it is 0 or one of ours (session::ResultCode). */
    bool fromModule = false;

    /** The one code of the stage: the download's failure, else what the module reported. */
    int32_t code() const noexcept { return downloaded == 0 ? reported : downloaded; }

    /** The stage's result: ok, one of our codes, or the module's own code as a module failure
        (OperationResult::isModuleCode). The module's -4 is its report of an incomplete stage,
        which the run names bluetoothIncomplete. */
    session::OperationResult result() const;
};

/** Options of downloadBluetoothFirmware. */
struct BluetoothDownloadOptions
{
    SleepFunction sleep;    ///< empty: the real sleep
    StopCheck stopRequested; ///< empty: never

    /** Hears the file's path and the version text the library read from it (nothing when it
        refused the file), before the download. */
    std::function<void (const std::string& path, const std::optional<std::string>& version)> onFileRead;

    /** When set, a file without version text ends the stage with bluetoothNoVersion (-3) and one
        the library refused with bluetoothFileRefused (-65535), before any download. The console
        tries the download all the same. */
    bool endOnUnusableFile = true;
};

/** The Bluetooth module download with "ble_firmware.fw" from the working directory, after the
    amplifier was switched to Bluetooth update mode and let go. listener hears the module's
    progress and result; it must outlive the call. */
BluetoothDownloadOutcome downloadBluetoothFirmware (BluetoothDownloadListener& listener, const BluetoothDownloadOptions& options);

} // namespace update
