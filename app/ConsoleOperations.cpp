#include "app/ConsoleOperations.h"

#include "app/BluetoothProgressToConsole.h"
#include "app/BootloaderLines.h"
#include "app/ConsoleInterruption.h"
#include "app/UpdateRunLines.h"
#include "device/DeviceManager.h"
#include "platform/LineSink.h"
#include "platform/SystemAwake.h"
#include "protocol/Definitions.h"
#include "session/Bootloader.h"
#include "session/FactoryResetSession.h"
#include "session/GenericDeviceSession.h"
#include "session/ResultCode.h"
#include "update/BatteryCheck.h"
#include "update/BluetoothFirmwareUpdater.h"
#include "update/DeviceIdentification.h"
#include "update/UpdateAttemptRecorder.h"
#include "update/UpdateRun.h"
#include "update/UpdateSteps.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace app
{
namespace
{
/** Connects to the first amplifier (DeviceManager::scanAndConnectFirst), saying how many were
    found, and returns it; null (after saying why) when there is none or it cannot be opened. */
device::AmplifierDevice* firstAmplifierOrSayWhy (device::DeviceManager& devices)
{
    int found = 0;
    const auto printCount = [&found] (int count)
    {
        found = count;

        if (count == 0)
            std::cout << "No device found" << std::endl;
        else
            std::cout << count << " device(s) found" << std::endl;
    };

    auto* device = devices.scanAndConnectFirst (printCount);

    if (found == 0)
        return nullptr;

    if (device == nullptr)
        std::cout << "Cannot connect to device!" << std::endl;

    return device;
}

/** Connects to the first amplifier and reads its serial number into serial. An amplifier
    that does not answer is reported with the reason and disconnected. Null when there is no
    amplifier to go on with. */
device::AmplifierDevice* connectAndReadSerialNumber (device::DeviceManager& devices, std::string& serial)
{
    auto* device = firstAmplifierOrSayWhy (devices);

    if (device == nullptr)
        return nullptr;

    auto session = std::make_shared<session::SerialNumberSession>();

    if (const auto read = session->run (device); ! read.succeeded())
    {
        std::cout << "Serial number request failed: " << read.context << std::endl;
        devices.disconnect();
        return nullptr;
    }

    serial = session->reply.value;
    return device;
}

/** Whether the connected amplifier may be changed by what ("Factory reset", "Bluetooth update"):
    it is alone of its model on the ports, it is an Orvik GO (a name that tells no model counts as
    one, as in the window), and, with finishedMcuNeeded, its MCU runs a finished image (it is not
    in update mode). A refused amplifier is left alone, with the reason on standard error. Its
    serial number, where it answered, goes into serial. */
bool mayChangeAmplifier (device::AmplifierDevice& device, const std::string& what, bool finishedMcuNeeded, std::string& serial)
{
    const auto refuse = [&what] (const std::string& why)
    {
        platform::reportFailureLine (what + " refused: " + why);
        return false;
    };

    if (device.listPorts().ambiguous())
        return refuse ("more than one MIDI port carries the amplifier's port name: two amplifiers of one model cannot be told apart, "
                       "so nothing was sent; disconnect the other amplifier and try again");

    // An amplifier answers within milliseconds; one that does not is not refused for it.
    constexpr int32_t answerWaitMs = 1000;
    const auto name = session::readText<session::DeviceNameSession> (&device, answerWaitMs);
    const auto number = session::readText<session::SerialNumberSession> (&device, answerWaitMs);
    serial = number ? *number : std::string();

    if (name && update::decideModel (*name, serial).model != update::Model::orvikGo)
        return refuse ("the amplifier answers \"" + *name + "\" (serial number " + serial + "): it is not an Orvik GO, so it was left alone");

    if (! finishedMcuNeeded)
        return true;

    const auto status = session::Bootloader (&device).readStatus();

    if (! status)
        return refuse ("GetFwStatus got no answer, so whether its MCU firmware is complete is not known; the amplifier was left alone");

    if (*status == protocol::byteOf (protocol::FwStatus::updateMode))
        return refuse ("the amplifier is in update mode: its last MCU firmware update did not finish. Complete that first "
                       "(--path with the image, or the updater's window); the amplifier was left alone");

    return true;
}

/** A line for standard error (and the run's log) that is no failure. */
void reportAside (const std::string& line)
{
    std::cerr << line << std::endl;
    platform::logLine (line);
}

/** Says on standard error when the amplifier's battery is low; the update goes on. */
void warnIfBatteryLow (device::AmplifierDevice& device)
{
    if (const auto battery = update::checkBattery (device); battery.low())
        reportAside ("The amplifier's battery is low (" + battery.voltageText()
                     + "): charge it before updating, since an amplifier that turns off during the update must be updated again");
}

/** The two lines about the Bluetooth firmware file: its path and the version the library read. */
void printBluetoothFileRead (const std::string& path, const std::optional<std::string>& version)
{
    // A file the library refused is reported as version -65535 (the library's refusal code);
    // support staff look for that line.
    static const auto refused = std::to_string (session::codeNumber (session::ResultCode::bluetoothFileRefused));
    std::cout << "Set fw path in " << path << std::endl;
    std::cout << "Got fw version: " << version.value_or (refused) << std::endl;
}

/** Hands standard error the line saying why an operation failed, as a failed MCU update does:
    "<what> failed with code N: <the result's context>" (without context: no colon and text). */
void reportFailureReason (const std::string& what, const session::OperationResult& failed)
{
    auto line = what + " failed with code " + std::to_string (failed.number());

    if (! failed.context.empty())
        line += ": " + failed.context;

    platform::reportFailureLine (line);
}

/** An update that ended with code 17 after an interruption gets the reason that says so, which
    goes to standard error (and with the result to the history); why says what became of the
    amplifier. */
void sayIfInterrupted (session::OperationResult& result, const std::string& why)
{
    const auto& stopped = session::factsOf (session::ResultCode::stoppedOnRequest);

    if (result.code != stopped.code)
        return;

    result.reason = std::string (stopped.consoleText) + " (code " + std::to_string (stopped.number()) + "): " + why;
    platform::reportFailureLine (result.reason);
}

/** What --path adds to the update run: its MCU stage said in the console's lines, and the last
    chunk as the last safe point, from which an interruption lets the run finish and check the
    update. */
class PathUpdateToConsole : public UpdateRunLines
{
public:
    explicit PathUpdateToConsole (ConsoleInterruption& consoleInterruption) : interruption (consoleInterruption) {}

    void mcuProgress (int percent) override
    {
        UpdateRunLines::mcuProgress (percent);

        if (percent == 100)
            interruption.holdFrom ("Interrupted after the whole image was written: the update is finished and checked first; "
                                   "interrupt again to end the updater at once");
    }

private:
    ConsoleInterruption& interruption;
};
/** The console's lines at the end of the module's download. */
void printBluetoothDownloadEnd (const update::BluetoothDownloadOutcome& outcome)
{
    if (outcome.downloaded == 0)
    {
        std::cout << "BT update firmware completed!" << std::endl;
        std::cout << "Get result code again: " << outcome.reported << std::endl;
    }
    else
    {
        std::cout << "BT update firmware failed with code " << outcome.downloaded << std::endl;
    }
}

/** The update run of --bt: the console's lines around the switch and the download, the switch
    as the last safe point (the module's download is never broken off), and switched set once the
    switch was sent. Everything handed in must outlive the run. */
update::UpdateRunEnvironment bluetoothRunForConsole (device::DeviceManager& devices, BluetoothProgressToConsole& listener,
                                                     ConsoleInterruption& interruption, bool& switched)
{
    auto environment = update::UpdateRunEnvironment::forAmplifier (devices, listener, {}, interruption.stopCheck());

    environment.enterBluetoothUpdateMode = [&devices, &switched, &interruption]
    {
        interruption.holdFrom ("Interrupted during the Bluetooth update, which cannot be stopped safely: it runs to its end; "
                               "interrupt again to end the updater at once");
        switched = update::enterBluetoothUpdateMode (devices);
        std::cout << (switched ? "SetFwStatus as BT update mode completed!" : "SetFwStatus as BT update mode failed!") << std::endl;
        return switched;
    };

    environment.runBluetoothStage = [&listener, &interruption]
    {
        std::cout << "Start executing BT updater" << std::endl;

        update::BluetoothDownloadOptions options;
        options.endOnUnusableFile = false; // a file the library took is tried even without version text
        options.onFileRead = printBluetoothFileRead;
        options.stopRequested = interruption.stopCheck(); // held by now: it only says so

        const auto outcome = update::downloadBluetoothFirmware (listener, options);
        printBluetoothDownloadEnd (outcome);
        return outcome.result();
    };

    return environment;
}
} // namespace

bool runFirmwareUpdateFromFile (device::DeviceManager& devices, const std::string& imagePath, const juce::File& runLogFile)
{
    std::string serial;
    auto* device = connectAndReadSerialNumber (devices, serial);

    if (device == nullptr)
        return false;

    std::cout << "Get device SN:'" << serial << "'" << std::endl;
    warnIfBatteryLow (*device);
    const platform::SystemAwake awake; // while the image is written

    // The window's run with one MCU stage, the image from the file.
    update::UpdatePlan plan;
    plan.mcuDue = true;
    plan.amplifierSerial = serial;
    update::UpdateAttemptRecorder attempt ("--path", plan, update::logFolder(), runLogFile);
    ConsoleInterruption interruption;
    PathUpdateToConsole console (interruption);
    BluetoothProgressToConsole noBluetoothStage;

    auto environment = update::UpdateRunEnvironment::forAmplifier (devices, noBluetoothStage, {}, interruption.stopCheck(), imagePath);
    environment.observers = { &console, &attempt };

    auto upgraded = update::runUpdate (environment, plan);
    sayIfInterrupted (upgraded, "the amplifier stays in update mode, and the next update writes the whole image");
    attempt.finish (upgraded);

    if (upgraded.succeeded())
        std::cout << "Firmware upgraded!" << std::endl;
    else
        std::cout << "Firmware upgrade failed! Error code is " << upgraded.number() << std::endl;

    devices.disconnect();
    return upgraded.succeeded();
}

bool runFactoryReset (device::DeviceManager& devices)
{
    auto* device = firstAmplifierOrSayWhy (devices);

    if (device == nullptr)
        return false;

    if (std::string serial; mayChangeAmplifier (*device, "Factory reset", false, serial))
    {
        reportAside ("Factory reset of the amplifier with serial number " + (serial.empty() ? std::string ("(not answered)") : serial));
    }
    else
    {
        devices.disconnect();
        return false;
    }

    session::FactoryResetSession bluetoothReset (session::FactoryResetSession::resetBluetooth);
    bluetoothReset.timeoutMs = 5000;

    if (const auto bluetoothResult = bluetoothReset.run (device); bluetoothResult.succeeded())
    {
        std::cout << "BT Module Factory Reset completed!" << std::endl;
    }
    else
    {
        std::cout << "BT Module Factory Reset failed!" << std::endl;
        reportFailureReason ("BT Module Factory Reset", bluetoothResult);
    }

    // A failed Bluetooth reset does not stop the MCU reset.
    std::this_thread::sleep_for (std::chrono::seconds (1));

    session::FactoryResetSession mcuReset (session::FactoryResetSession::resetMcu);
    mcuReset.timeoutMs = 10000;
    const auto mcuResult = mcuReset.run (device);

    if (mcuResult.succeeded())
    {
        std::cout << "MCU Factory Reset completed!" << std::endl;
    }
    else
    {
        std::cout << "MCU Factory Reset failed!" << std::endl;
        reportFailureReason ("MCU Factory Reset", mcuResult);
    }

    devices.disconnect();
    return mcuResult.succeeded();
}

bool runBluetoothUpdate (device::DeviceManager& devices, const juce::File& runLogFile)
{
    // The file first: started in the wrong folder, the console must not hand the amplifier over
    // to its module for nothing.
    const auto path = update::bluetoothFirmwarePath();
    const auto fileVersion = update::readBluetoothFileVersion();

    auto* device = firstAmplifierOrSayWhy (devices);

    if (device == nullptr)
        return false;

    if (! fileVersion)
    {
        printBluetoothFileRead (path, fileVersion);
        std::cout << "Bluetooth firmware file " << path << " is missing or unusable: the amplifier was left alone" << std::endl;
        devices.disconnect();
        return false;
    }

    // Its module is handed the Orvik GO's firmware only on an Orvik GO whose MCU is whole.
    if (std::string serial; ! mayChangeAmplifier (*device, "Bluetooth update", true, serial))
    {
        devices.disconnect();
        return false;
    }

    warnIfBatteryLow (*device);
    const platform::SystemAwake awake; // while the module is written

    // Hears the module through the whole download, so it is declared before the run.
    BluetoothProgressToConsole listener;
    ConsoleInterruption interruption;
    bool switched = false;
    auto environment = bluetoothRunForConsole (devices, listener, interruption, switched);

    // The amplifier is switched to Bluetooth update mode and let go; then the module is updated
    // outside the MIDI link as soon as it answers.
    update::UpdatePlan plan { false, true };
    plan.bluetoothTarget = update::targetBluetoothVersion (fileVersion);
    update::UpdateAttemptRecorder attempt ("--bt", plan, update::logFolder(), runLogFile);
    environment.observers = { &attempt };

    auto result = runUpdate (environment, plan);
    sayIfInterrupted (result, "the amplifier was not switched to Bluetooth update mode, so nothing was changed");
    attempt.finish (result);
    return switched;
}

bool printDeviceVersions (device::DeviceManager& devices)
{
    std::string serial;
    auto* device = connectAndReadSerialNumber (devices, serial);

    if (device == nullptr)
        return false;

    std::cout << "Serial Number: " << serial << std::endl;

    // A request that fails leaves the record zeroed: 0.0.0.0 and an empty Bluetooth version.
    BootloaderLines announcements;
    const auto read = session::Bootloader (device, &announcements).readInformation();
    const auto info = read ? *read : protocol::bootloader::FwInfo {};

    std::cout << "MCU Firmware Version: " << protocol::bootloader::versionText (info.fwVersion) << std::endl;
    std::cout << "Bluetooth Firmware Version: " << protocol::bootloader::shortText (info.btVersion) << std::endl;

    devices.disconnect();
    return true;
}

bool printBatteryStatus (device::DeviceManager& devices)
{
    auto* device = firstAmplifierOrSayWhy (devices);

    if (device == nullptr)
        return false;

    if (const auto battery = session::Bootloader (device).readBattery())
    {
        std::cout << "Battery Voltage: " << battery->voltage << std::endl;
        std::cout << "Battery Temperature ADC: " << battery->temperatureAdc << std::endl;
        std::cout << "Battery Temperature: " << battery->temperature << std::endl;
    }
    else
    {
        std::cout << "Cannot get battery status!" << std::endl;

        // The failure line names the command before what its exchange saw.
        auto failed = battery.result();
        failed.context = std::string (protocol::wireName (protocol::BootloaderCommand::getBattStatus)) + ": " + failed.context;
        reportFailureReason ("Battery status request", failed);
    }

    devices.disconnect();
    return true;
}
} // namespace app
