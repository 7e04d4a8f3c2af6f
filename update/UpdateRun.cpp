#include "update/UpdateRun.h"

#include "device/DeviceManager.h"
#include "platform/LineSink.h"
#include "update/EmbeddedImage.h"
#include "update/FirmwareUpdateSession.h"
#include "update/UpdateSteps.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace update
{
namespace
{
const char* const foundAgainLine = "Found device and connected!";

bool isIncompleteBluetooth (const session::OperationResult& result)
{
    return result.code == session::ResultCode::bluetoothIncomplete;
}

/** True when a port name is in now more often than in before. */
bool aPortAppeared (std::vector<std::string> before, std::vector<std::string> now)
{
    std::sort (before.begin(), before.end());
    std::sort (now.begin(), now.end());
    return ! std::includes (before.begin(), before.end(), now.begin(), now.end());
}

/** After the Bluetooth stage: the module restarts after its download and the amplifier comes
    back on USB. Looks for the amplifier with serial (whatever else is plugged in) at once, then
    watches the port names and looks again as soon as a port appears, or now and then while one
    is listed, until it is connected or amplifierWaitMs have passed. */
session::OperationResult waitForAmplifier (UpdateRunEnvironment& environment, const std::string& serial)
{
    const auto stopRequested = [&environment] { return environment.stopRequested && environment.stopRequested(); };
    const auto portNames = [&environment]
    { return environment.amplifierPortNames ? environment.amplifierPortNames() : std::vector<std::string>(); };
    const auto lookForIt = [&environment, &serial]
    {
        if (environment.scanAndConnect (serial))
            environment.writeLine (foundAgainLine);
    };

    auto seen = portNames();
    lookForIt();
    int sinceScan = 0;

    for (int waited = 0; ! environment.hasCurrentDevice() && waited < amplifierWaitMs;)
    {
        environment.sleep (amplifierPollMs);
        waited += amplifierPollMs;
        sinceScan += amplifierPollMs;

        if (stopRequested())
            return session::OperationResult::failure (session::ResultCode::stoppedOnRequest);

        if (environment.reportProgress)
            environment.reportProgress (UpdateProgress::Step::amplifierWait, static_cast<double> (waited) / amplifierWaitMs);

        auto now = portNames();

        if (aPortAppeared (seen, now) || (! now.empty() && sinceScan >= amplifierRescanMs))
        {
            lookForIt();
            sinceScan = 0;
        }

        seen = std::move (now);
    }

    if (stopRequested())
        return session::OperationResult::failure (session::ResultCode::stoppedOnRequest);

    if (environment.hasCurrentDevice())
        return session::OperationResult::success();

    const auto amplifier = serial.empty() ? std::string ("The amplifier") : "The amplifier " + serial;
    const auto line = amplifier + " did not come back within " + std::to_string (amplifierWaitMs / 1000) + " s after the Bluetooth update";
    platform::reportFailureLine (line);
    return session::OperationResult::failure (session::ResultCode::amplifierNotBack, line);
}
} // namespace

UpdateRunEnvironment UpdateRunEnvironment::forAmplifier (device::DeviceManager& manager, BluetoothDownloadListener& bluetoothListener,
                                                         std::function<void (int milliseconds)> sleep,
                                                         StopCheck stopRequested,
                                                         std::function<void (const protocol::bootloader::FwInfo&)> informationRead)
{
    if (! sleep)
        sleep = [] (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); };

    UpdateRunEnvironment environment;
    environment.sleep = sleep;
    environment.stopRequested = stopRequested;
    environment.writeLine = [] (const std::string& line) { platform::reportLine (line); };
    environment.enterBluetoothUpdateMode = [&manager] { return update::enterBluetoothUpdateMode (manager); };
    environment.disconnect = [&manager] { manager.disconnect(); };
    // The amplifier comes back where it is plugged in now; another of its model elsewhere is left alone.
    const auto usbLocation = manager.currentDevice() != nullptr ? manager.currentDevice()->usbLocation() : std::string();
    environment.scanAndConnect = [&manager, usbLocation] (const std::string& serial)
    { return update::connectAmplifierWithSerial (manager, serial, usbLocation); };
    environment.hasCurrentDevice = [&manager] { return manager.currentDevice() != nullptr; };
    environment.amplifierPortNames = [&manager] { return update::amplifierInputNames (manager); };

    environment.runBluetoothStage = [listener = &bluetoothListener, sleep, stopRequested]
    {
        update::BluetoothDownloadOptions options;
        options.sleep = sleep;
        options.stopRequested = stopRequested;
        return update::downloadBluetoothFirmware (*listener, options).result();
    };

    environment.runMcuStage = [&manager, sleep, stopRequested, informationRead] (const std::function<void (int)>& progress)
    {
        update::FirmwareUpdateSession session (update::embeddedImageData(), update::embeddedImageSize());
        session.setInformationCallback (informationRead);

        return update::runMcuStage (manager, session, progress, stopRequested, sleep);
    };

    return environment;
}

session::OperationResult runUpdate (UpdateRunEnvironment& environment, const UpdatePlan& plan)
{
    const auto stopRequested = [&environment] { return environment.stopRequested && environment.stopRequested(); };
    const auto stopped = session::OperationResult::failure (session::ResultCode::stoppedOnRequest);
    const auto report = [&environment] (UpdateProgress::Step step, double fraction)
    {
        if (environment.reportProgress)
            environment.reportProgress (step, fraction);
    };

    const auto runBluetooth = [&]
    {
        // Before the switch nothing has changed yet.
        if (stopRequested())
            return stopped;

        // The amplifier hands its USB link over to the module: let go of its ports at once; the
        // stage waits for the module itself. A switch that could not be sent ends the run: the
        // module would never answer.
        const auto entered = environment.enterBluetoothUpdateMode();
        environment.disconnect();

        if (! entered)
            return session::OperationResult::failure (session::ResultCode::statusNotWritten, "SetFwStatus 2");

        if (stopRequested())
            return stopped;

        report (UpdateProgress::Step::bluetoothModeSwitch, 1.0);
        const auto result = environment.runBluetoothStage();
        return stopRequested() ? stopped : result;
    };

    const auto runMcu = [&]
    {
        const std::function<void (int)> progress = [&environment, &report] (int percent)
        {
            environment.writeLine ("Updating: " + std::to_string (percent) + "%");
            report (UpdateProgress::Step::mcuWrite, percent / 100.0);
        };

        return environment.runMcuStage (progress);
    };

    if (plan.mcuFirst())
    {
        // After its verified update the amplifier runs its firmware again; only then may its
        // module be updated. A failed MCU stage leaves it in update mode: the run ends there.
        const auto mcuResult = runMcu();

        if (! mcuResult.succeeded())
            return mcuResult;

        if (stopRequested())
            return stopped;

        return runBluetooth();
    }

    auto result = session::OperationResult::success();

    if (plan.bluetoothDue)
    {
        result = runBluetooth();

        // An incomplete Bluetooth update still lets the MCU be updated; any other failure ends here.
        if (! result.succeeded() && ! isIncompleteBluetooth (result))
            return result;
    }

    if (plan.mcuDue)
    {
        if (plan.bluetoothDue)
            if (const auto back = waitForAmplifier (environment, plan.amplifierSerial); ! back.succeeded())
                return back;

        const auto mcuResult = runMcu();

        if (! mcuResult.succeeded())
            result = mcuResult;
        else if (! isIncompleteBluetooth (result))
            result = session::OperationResult::success();
    }

    return result;
}
} // namespace update
