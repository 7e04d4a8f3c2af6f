#include "update/UpdateSteps.h"

#include "device/DeviceManager.h"
#include "device/Discovery.h"
#include "protocol/Definitions.h"
#include "session/Bootloader.h"
#include "session/GenericDeviceSession.h"
#include "update/BluetoothFirmwareUpdater.h"

#include <atomic>
#include <memory>
#include <string>

namespace update
{
namespace
{
/** Passes the module's reports on to the caller's listener and keeps the last result. */
class RecordingListener : public BluetoothDownloadListener
{
public:
    explicit RecordingListener (BluetoothDownloadListener& callersListener) : target (callersListener) {}

    void onProgress (int32_t percent) override { target.onProgress (percent); }

    void onResult (int32_t value) override
    {
        result = value;
        target.onResult (value);
    }

    std::atomic<int32_t> result { 0 };

private:
    BluetoothDownloadListener& target;
};

const char* const downloadContext = "Bluetooth module download";

/** Why the Bluetooth download ended with code, one of ours. */
std::string ourFailureReason (session::ResultCode code)
{
    using session::ResultCode;
    const auto seconds = [] (int milliseconds) { return std::to_string (milliseconds / 1000) + " s"; };

    switch (code)
    {
        case ResultCode::bluetoothNoLibrary: return "The Bluetooth module's library is missing, so nothing was downloaded";
        case ResultCode::bluetoothModuleSilent:
            return "The Bluetooth module did not report itself ready within " + seconds (BluetoothFirmwareUpdater::moduleWaitMs)
                   + " of the switch to Bluetooth update mode";
        case ResultCode::bluetoothNoVersion: return "The Bluetooth firmware file " + bluetoothFirmwarePath() + " gives no version text";
        case ResultCode::bluetoothErrorEvent: return "The Bluetooth module reported an error during its download";
        case ResultCode::bluetoothStillBusy:
            return "The Bluetooth module's download had not ended after " + seconds (BluetoothFirmwareUpdater::endWaitMs);
        case ResultCode::bluetoothFileRefused: return "The Bluetooth module's library refused the firmware file " + bluetoothFirmwarePath();
        default: return "The Bluetooth download ended with code " + std::to_string (session::codeNumber (code));
    }
}

/** "SetFwStatus" with status to the current amplifier; false without one. */
bool setStatusOfCurrentAmplifier (device::DeviceManager& manager, protocol::FwStatus status)
{
    // Our own reference: a disconnect elsewhere cannot free the device while the command is sent.
    if (const auto device = manager.currentDeviceShared())
        return session::Bootloader (device.get()).writeStatus (protocol::byteOf (status)).succeeded();

    return false;
}
} // namespace

bool connectAmplifierWithSerial (device::DeviceManager& manager, const std::string& serial, const std::string& usbLocation)
{
    manager.scan();

    for (const auto& found : manager.getFoundDevices())
    {
        if (! usbLocation.empty() && ! found.usbLocation.empty() && found.usbLocation != usbLocation)
            continue;

        auto* device = manager.connect (found);

        if (device == nullptr)
            continue;

        if (serial.empty())
            return true;

        // An amplifier that does not say its serial number is not the one we look for.
        if (const auto read = session::readText<session::SerialNumberSession> (device); read && *read == serial)
            return true;

        manager.disconnect();
    }

    return false;
}

bool enterBluetoothUpdateMode (device::DeviceManager& manager)
{
    return setStatusOfCurrentAmplifier (manager, protocol::FwStatus::bluetoothUpdateMode);
}

void leaveUpdateMode (device::AmplifierDevice& device)
{
    session::Bootloader (&device).writeStatus (protocol::byteOf (protocol::FwStatus::runFirmware));
}

std::vector<std::string> amplifierInputNames (device::DeviceManager& manager)
{
    std::vector<std::string> amplifiers;

    for (const auto& name : manager.inputNames())
        if (device::isAmplifierPortName (name))
            amplifiers.push_back (name.toStdString());

    return amplifiers;
}

std::optional<std::string> readBluetoothFileVersion()
{
    auto holder = newLibraryHolder();
    BluetoothFirmwareUpdater updater (holder);
    return updater.setFirmwareFile (bluetoothFirmwarePath());
}

BluetoothDownloadOutcome downloadBluetoothFirmware (BluetoothDownloadListener& listener, const BluetoothDownloadOptions& options)
{
    // Declared before the updater: the library, which calls it, goes first.
    RecordingListener recording (listener);

    BluetoothDownloadOutcome outcome;

    // The download's end as its state recorded it, final once download() returned (only the
    // first end counts, and where it came from is set before the download is seen as over).
    std::optional<int32_t> moduleEnd;

    {
        auto holder = newLibraryHolder();
        BluetoothFirmwareUpdater updater (holder, options.sleep);
        updater.setListener (&recording);
        updater.setStopCheck (options.stopRequested);

        const auto path = bluetoothFirmwarePath();
        const auto version = updater.setFirmwareFile (path);

        if (options.onFileRead)
            options.onFileRead (path, version);

        if (options.endOnUnusableFile && ! version)
        {
            outcome.downloaded = session::codeNumber (session::ResultCode::bluetoothFileRefused);
        }
        else if (options.endOnUnusableFile && version->empty())
        {
            outcome.downloaded = session::codeNumber (session::ResultCode::bluetoothNoVersion);
        }
        else
        {
            outcome.downloaded = updater.download();

            if (const auto& state = updater.downloadState(); state.resultFromModule)
                moduleEnd = state.result.load();
        }
    } // the updater and its library go before the listener, so no event reaches a dead listener

    outcome.reported = recording.result;

    outcome.fromModule = moduleEnd && outcome.code() != 0 && outcome.code() == *moduleEnd;
    return outcome;
}

session::OperationResult BluetoothDownloadOutcome::result() const
{
    const auto number = code();

    if (number == 0)
        return session::OperationResult::success();

    if (! fromModule)
    {
        auto ours = session::OperationResult::fromNumber (number, downloadContext);
        ours.reason = ourFailureReason (ours.code);
        return ours;
    }

    if (number == session::codeNumber (session::ResultCode::bluetoothIncomplete))
        return session::OperationResult::failure (session::ResultCode::bluetoothIncomplete, downloadContext,
                                                  "The Bluetooth module reported its update incomplete");

    auto modules = session::OperationResult::moduleFailure (session::ModuleCode { number }, downloadContext);
    modules.reason = "The Bluetooth module ended its update with its own failure code " + std::to_string (number);
    return modules;
}
} // namespace update
