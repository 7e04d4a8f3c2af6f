#include "update/UpdateRun.h"

#include "device/DeviceManager.h"
#include "protocol/ReportLines.h"
#include "update/EmbeddedImage.h"
#include "update/FirmwareUpdateSession.h"
#include "update/UpdateSteps.h"

#include <chrono>
#include <thread>

namespace update
{
namespace
{
const char* const foundAgainLine = "Found device and connected!";

bool isIncompleteBluetooth (const session::OperationResult& result)
{
    return result.code == session::ResultCode::bluetoothIncomplete;
}
} // namespace

UpdateRunEnvironment UpdateRunEnvironment::forAmplifier (BluetoothDownloadListener& bluetoothListener,
                                                         std::function<void (int milliseconds)> sleep,
                                                         std::function<bool()> stopRequested)
{
    if (! sleep)
        sleep = [] (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); };

    UpdateRunEnvironment environment;
    environment.sleep = sleep;
    environment.stopRequested = stopRequested;
    environment.writeLine = [] (const std::string& line) { protocol::reportLine (line); };
    environment.enterBluetoothUpdateMode = [] { update::enterBluetoothUpdateMode(); };
    environment.disconnect = update::letGoOfAmplifier;
    environment.scanAndConnect = [] (const std::string& serial) { return update::connectAmplifierWithSerial (serial); };
    environment.hasCurrentDevice = [] { return device::DeviceManager::getInstance().currentDevice() != nullptr; };

    environment.runBluetoothStage = [listener = &bluetoothListener, sleep, stopRequested]
    {
        update::BluetoothDownloadOptions options;
        options.sleep = sleep;
        options.stopRequested = stopRequested;
        return session::OperationResult::fromNumber (update::downloadBluetoothFirmware (*listener, options).code());
    };

    environment.runMcuStage = [sleep, stopRequested] (const std::function<void (int)>& progress)
    {
        update::FirmwareUpdateSession session (update::data(), update::size());
        session.stepDelayMs = 0;
        session.chunkDelayMs = 0;

        return update::runMcuStage (session, progress, stopRequested, sleep);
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
    auto result = session::OperationResult::success();

    if (plan.bluetoothDue)
    {
        environment.enterBluetoothUpdateMode();
        environment.sleep (bluetoothModeSwitchMs);
        environment.disconnect();

        if (stopRequested())
            return stopped;

        report (UpdateProgress::Step::bluetoothModeSwitch, 1.0);

        result = environment.runBluetoothStage();

        if (stopRequested())
            return stopped;

        // An incomplete Bluetooth update still lets the MCU be updated; any other failure ends here.
        if (! result.succeeded() && ! isIncompleteBluetooth (result))
            return result;
    }

    if (plan.mcuDue)
    {
        if (plan.bluetoothDue)
        {
            // The module restarts after its download; look for the same amplifier (by its serial
            // number, whatever else is plugged in) until it is back.
            if (environment.scanAndConnect (plan.amplifierSerial))
                environment.writeLine (foundAgainLine);

            for (int waited = 0; ! environment.hasCurrentDevice() && waited < amplifierWaitMs; waited += amplifierWaitStepMs)
            {
                environment.sleep (amplifierWaitStepMs);

                if (stopRequested())
                    return stopped;

                report (UpdateProgress::Step::amplifierWait, static_cast<double> (waited + amplifierWaitStepMs) / amplifierWaitMs);

                if (environment.scanAndConnect (plan.amplifierSerial))
                    environment.writeLine (foundAgainLine);
            }

            if (stopRequested())
                return stopped;

            if (! environment.hasCurrentDevice())
            {
                const auto amplifier = plan.amplifierSerial.empty() ? std::string ("The amplifier") : "The amplifier " + plan.amplifierSerial;
                const auto line = amplifier + " did not come back within " + std::to_string (amplifierWaitMs / 1000)
                                + " s after the Bluetooth update";
                protocol::reportFailureLine (line);
                return session::OperationResult::failure (session::ResultCode::amplifierNotBack, line);
            }
        }

        const std::function<void (int)> progress = [&environment, &report] (int percent)
        {
            environment.writeLine ("Updating: " + std::to_string (percent) + "%");
            report (UpdateProgress::Step::mcuWrite, percent / 100.0);
        };

        const auto mcuResult = environment.runMcuStage (progress);

        if (! mcuResult.succeeded())
            result = mcuResult;
        else if (! isIncompleteBluetooth (result))
            result = session::OperationResult::success();
    }

    return result;
}
} // namespace update
