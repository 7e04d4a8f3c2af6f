#include "update/UpdateRun.h"

#include "device/DeviceManager.h"
#include "platform/LineSink.h"
#include "update/EmbeddedImage.h"
#include "update/McuFirmwareUpdate.h"
#include "update/UpdateSteps.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace update
{
namespace
{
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
            for (auto* observer : environment.observers)
                observer->amplifierFoundAgain();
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
    return session::OperationResult::failure (session::ResultCode::amplifierNotBack, "waiting for the amplifier after the Bluetooth update", line);
}

/** Says a failure's reason on standard error, when it has one. */
void sayFailure (const session::OperationResult& result)
{
    if (! result.succeeded() && ! result.reason.empty())
        platform::reportFailureLine (result.reason);
}

/** What the MCU stage reports, passed on: each percentage, the restart after the final status
    write, the check of the new image and its confirmation on the progress bar and to the
    observers; everything else it tells to the observers. */
class McuStageReports : public UpdateRunObserver
{
public:
    explicit McuStageReports (UpdateRunEnvironment& runEnvironment) : environment (runEnvironment) {}

    void mcuProgress (int percent) override
    {
        report (UpdateProgress::Step::mcuWrite, percent / 100.0);
        tellObservers (&UpdateRunObserver::mcuProgress, percent);
    }

    void startRequested() override
    {
        report (UpdateProgress::Step::mcuRestart, 0.0);
        tellObservers (&UpdateRunObserver::startRequested);
    }

    void checkingNewImage() override
    {
        report (UpdateProgress::Step::mcuRestart, 1.0);
        report (UpdateProgress::Step::mcuCheck, 0.0);
        tellObservers (&UpdateRunObserver::checkingNewImage);
    }

    void newImageConfirmed() override
    {
        report (UpdateProgress::Step::mcuCheck, 1.0);
        tellObservers (&UpdateRunObserver::newImageConfirmed);
    }

    void informationRead (const protocol::bootloader::FwInfo& info) override { tellObservers (&UpdateRunObserver::informationRead, info); }
    void slotChosen (int slot) override { tellObservers (&UpdateRunObserver::slotChosen, slot); }
    void statusRead (uint8_t status) override { tellObservers (&UpdateRunObserver::statusRead, status); }
    void switchedToUpdateMode() override { tellObservers (&UpdateRunObserver::switchedToUpdateMode); }
    void stepDelay (int32_t milliseconds) override { tellObservers (&UpdateRunObserver::stepDelay, milliseconds); }
    void requestSending (protocol::BootloaderCommand command) override { tellObservers (&UpdateRunObserver::requestSending, command); }
    void requestSent (protocol::BootloaderCommand command) override { tellObservers (&UpdateRunObserver::requestSent, command); }
    void replyUnreadable (protocol::BootloaderCommand command) override { tellObservers (&UpdateRunObserver::replyUnreadable, command); }

private:
    void report (UpdateProgress::Step step, double fraction)
    {
        if (environment.reportProgress)
            environment.reportProgress (step, fraction);
    }

    template <typename Event, typename... Arguments>
    void tellObservers (Event event, const Arguments&... arguments)
    {
        for (auto* observer : environment.observers)
            (observer->*event) (arguments...);
    }

    UpdateRunEnvironment& environment;
};

void tellStageEnded (UpdateRunEnvironment& environment, UpdateStage stage, const session::OperationResult& result,
                     const std::string& installedVersion)
{
    for (auto* observer : environment.observers)
        observer->stageEnded (stage, result, result.succeeded() ? installedVersion : std::string());
}
} // namespace

UpdateRunEnvironment UpdateRunEnvironment::forAmplifier (device::DeviceManager& manager, BluetoothDownloadListener& bluetoothListener,
                                                         std::function<void (int milliseconds)> sleep,
                                                         StopCheck stopRequested, std::optional<std::string> imagePath)
{
    if (! sleep)
        sleep = [] (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); };

    UpdateRunEnvironment environment;
    environment.sleep = sleep;
    environment.stopRequested = stopRequested;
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

    environment.runMcuStage = [&manager, sleep, stopRequested, path = std::move (imagePath)] (UpdateRunObserver& reports)
    {
        auto session = path ? McuFirmwareUpdate (*path) : McuFirmwareUpdate (embeddedImageData(), embeddedImageSize());
        session.setModeSwitchedCallback (reopenDevice);
        session.setDoneCallback (reopenDevice);
        session.setListener (&reports);
        session.pacing().sleep = sleep;
        session.pacing().stopCheck = stopRequested;

        // The run's own reference: a disconnect elsewhere cannot free the device mid-run.
        const auto device = manager.currentDeviceShared();
        McuStageOutcome outcome { session.run (device.get()), {} };

        if (outcome.result.succeeded() && session.image().block())
            outcome.installedVersion = session.image().block()->mcuVersionText();

        return outcome;
    };

    return environment;
}

namespace
{
/** One run of a plan, its stages in the plan's order (see runUpdate). */
class PlannedRun
{
public:
    PlannedRun (UpdateRunEnvironment& runEnvironment, const UpdatePlan& planToRun) : environment (runEnvironment), plan (planToRun) {}

    session::OperationResult run() { return plan.mcuFirst() ? mcuThenBluetooth() : bluetoothThenMcu(); }

private:
    /** After its verified update the amplifier runs its firmware again; only then may its
        module be updated. A failed MCU stage leaves it in update mode: the run ends there. */
    session::OperationResult mcuThenBluetooth()
    {
        const auto mcuResult = mcuStage();

        if (! mcuResult.succeeded())
            return mcuResult;

        if (stopRequested())
            return stopped();

        // The MCU was rewritten: whatever ends the Bluetooth stage, the amplifier was changed.
        auto result = bluetoothStage();

        if (! result.succeeded())
            result.amplifierChanged = true;

        return result;
    }

    /** An incomplete Bluetooth update still lets the MCU be updated; any other failure ends the
        run. The amplifier is found again after the module's download. */
    session::OperationResult bluetoothThenMcu()
    {
        auto result = session::OperationResult::success();

        if (plan.bluetoothDue)
        {
            result = bluetoothStage();

            if (! result.succeeded() && ! isIncompleteBluetooth (result))
                return result;
        }

        if (! plan.mcuDue)
            return result;

        if (plan.bluetoothDue)
        {
            const auto back = waitForAmplifier (environment, plan.amplifierSerial);
            sayFailure (back);

            if (! back.succeeded())
                return back;
        }

        const auto mcuResult = mcuStage();

        if (! mcuResult.succeeded())
            return mcuResult;

        return isIncompleteBluetooth (result) ? result : session::OperationResult::success();
    }

    session::OperationResult bluetoothStage()
    {
        // Before the switch nothing has changed yet.
        if (stopRequested())
            return stopped();

        // The amplifier hands its USB link over to the module: let go of its ports at once; the
        // stage waits for the module itself. A switch that could not be sent ends the run: the
        // module would never answer.
        const auto entered = environment.enterBluetoothUpdateMode();
        environment.disconnect();

        if (! entered)
            return session::OperationResult::failure (session::ResultCode::statusNotWritten, "SetFwStatus 2",
                                                      "SetFwStatus 2 failed: the switch to Bluetooth update mode could not be sent");

        if (stopRequested())
            return stopped();

        if (environment.reportProgress)
            environment.reportProgress (UpdateProgress::Step::bluetoothModeSwitch, 1.0);

        const auto result = environment.runBluetoothStage();
        tellStageEnded (environment, UpdateStage::bluetooth, result, plan.bluetoothTarget);
        return stopRequested() ? stopped() : result;
    }

    session::OperationResult mcuStage()
    {
        McuStageReports reports (environment);
        const auto outcome = environment.runMcuStage (reports);
        sayFailure (outcome.result);
        tellStageEnded (environment, UpdateStage::mcu, outcome.result, outcome.installedVersion);
        return outcome.result;
    }

    bool stopRequested() const { return environment.stopRequested && environment.stopRequested(); }
    static session::OperationResult stopped() { return session::OperationResult::failure (session::ResultCode::stoppedOnRequest); }

    UpdateRunEnvironment& environment;
    const UpdatePlan& plan;
};
} // namespace

session::OperationResult runUpdate (UpdateRunEnvironment& environment, const UpdatePlan& plan)
{
    return PlannedRun (environment, plan).run();
}
} // namespace update
