/*
 * Runs the firmware update as a fixed sequence over replaceable functions. forWindow fills these
 * with the real device, updater and progress view, while runUpdate decides only the order, the
 * waiting and which result code wins. Control passes through the Bluetooth stage, the search for
 * the restarted amplifier and the MCU stage, as far as each is due, with stop checks between them.
 * Both real stages share one stop flag and the sleep that watches it. Progress flows the other
 * way, as functions applied to the bar's current value.
 */
#include "ui/UpdateRun.h"

#include "FirmwareBinaryData.h"
#include "device/DeviceManager.h"
#include "session/BootloaderCommands.h"
#include "ui/MainComponent.h"
#include "ui/states/StateCompletion.h"
#include "update/BleFirmwareUpdater.h"
#include "update/FirmwareUpdateSession.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace
{
const char* const foundAgainLine = "Found device and connected!";

// The MCU session reports progress through a plain function pointer; its user value is the
// run's own progress function.
void forwardMcuProgress (qmhw::QmDevice*, qm::FirmwareUpdateSession*, int32_t percent, void* userData)
{
    (*static_cast<const std::function<void (int)>*> (userData)) (static_cast<int> (percent));
}

bool connectToFirstFound()
{
    auto& manager = qm::DeviceManager::getInstance();

    // A count of zero or less ends the search. The device list is fetched separately afterwards,
    // so it is tested again before front(), which must not be called on an empty list.
    if (manager.scan() <= 0)
        return false;

    const auto found = manager.getDevices();
    return ! found.empty() && manager.connect (found.front()) != nullptr;
}
} // namespace

// Integer division drops the half: after a Bluetooth stage 0 shows as 50, 75 as 87 and 100 as 100.
int mcuProgressShown (int percent, bool bluetoothUpdated)
{
    return bluetoothUpdated ? percent / 2 + 50 : percent;
}

// 0.495 becomes 0.5 rather than 0.505, and a bar already at 0.7 stays there, so waiting never
// moves it back.
double progressAfterWaitStep (double progress)
{
    return progress < 0.5 ? std::min (progress + 0.01, 0.5) : progress;
}

// stopRequested and sleep are assigned before the two stages because the stage lambdas copy them
// when they are created; in the other order they would copy empty functions. The flag and the
// listener are held by pointer, the completion by value.
UpdateRunEnvironment UpdateRunEnvironment::forWindow (const StateCompletion& completion, AsnycBLEEventListener& bluetoothListener,
                                                      const std::atomic<bool>& stopFlag)
{
    UpdateRunEnvironment environment;
    environment.stopRequested = [flag = &stopFlag] { return flag->load(); };

    // Slept in short steps so that a stop request is heard within a tenth of a second.
    environment.sleep = [flag = &stopFlag] (int milliseconds)
    {
        constexpr int stepMs = 100;

        // The last step is cut to what remains: 250 ms is slept as 100, 100 and 50.
        for (int slept = 0; slept < milliseconds && ! flag->load(); slept += stepMs)
            juce::Thread::sleep (std::min (stepMs, milliseconds - slept));
    };

    environment.writeLine = [] (const std::string& line) { std::cout << line << std::endl; };

    environment.adjustProgress = [completion] (std::function<double (double)> change)
    {
        // The current value is read when the posted call runs, not when it is posted, so several
        // queued wait steps add up instead of overwriting one another.
        completion.post ([change = std::move (change)] (MainComponent& component)
                         {
                             auto& view = component.getProgressView();
                             view.setProgress (change (view.progress));
                         });
    };

    environment.enterBluetoothUpdateMode = []
    {
        if (auto device = qm::DeviceManager::getInstance().currentDeviceShared())
        {
            bootloader::MessageBuffer sendBuffer {};
            bootloader::setFwStatus (*device, 2, sendBuffer);
        }
    };

    environment.disconnect = [] { qm::DeviceManager::getInstance().disconnect(); };
    environment.stopMonitoring = [] { qm::DeviceManager::getInstance().stopMonitoring(); };
    environment.scanAndConnect = connectToFirstFound;
    environment.hasCurrentDevice = [] { return qm::DeviceManager::getInstance().currentDevice() != nullptr; };

    environment.runBluetoothStage = [listener = &bluetoothListener, stopRequested = environment.stopRequested,
                                     sleep = environment.sleep] (bool combinedUpdate)
    {
        // Both are set before download() starts, so the listener is in place for the first report
        // of this download.
        listener->combinedUpdate = combinedUpdate;
        bleDownloadState.listener = listener;

        // The updater (and with it the library, which calls the listener) goes at the end of
        // this block; the listener belongs to the state and outlives it.
        CProductionHolder holder = std::make_unique<std::unique_ptr<CProduction>> (std::make_unique<CProduction>());
        BleFirmwareUpdater updater (holder, sleep);
        updater.setStopCheck (stopRequested);
        const auto version = updater.setFirmwareFile (bleFirmwarePath());

        if (version.empty())
            return bluetoothNoVersionCode;

        if (version == "-65535")
            return bluetoothFileRefusedCode;

        // Zero from download() is not yet success: the outcome is then the result the listener
        // holds. A nonzero value is returned as it is.
        const int downloaded = updater.download();
        return downloaded == 0 ? static_cast<int> (listener->result.load()) : static_cast<int> (downloaded);
    };

    environment.runMcuStage = [stopRequested = environment.stopRequested, sleep = environment.sleep] (const std::function<void (int)>& progress)
    {
        // The run's own reference: a disconnect elsewhere cannot free the device mid-run.
        const auto device = qm::DeviceManager::getInstance().currentDeviceShared();

        qm::FirmwareUpdateSession session (reinterpret_cast<const uint8_t*> (FirmwareBinaryData::Checksumed_orvik_10_speaker_bin),
                                           static_cast<int32_t> (FirmwareBinaryData::Checksumed_orvik_10_speaker_binSize));
        session.stepDelayMs = 0;
        session.chunkDelayMs = 0;
        session.setModeSwitchedCallback (qm::reopenDevice);
        session.setDoneCallback (qm::reopenDevice);
        // The callback takes a plain pointer, so const is cast away here and put back in
        // forwardMcuProgress. The function must stay alive while the session runs; it does,
        // because the caller owns it until this stage returns.
        session.setProgressCallback (forwardMcuProgress, const_cast<std::function<void (int)>*> (&progress));
        session.setStopCheck (stopRequested);
        session.setSleepFunction ([sleep] (int32_t milliseconds) { sleep (static_cast<int> (milliseconds)); });

        return session.run (device.get()) ? 0 : static_cast<int> (session.errorCode);
    };

    return environment;
}

int runUpdate (UpdateRunEnvironment& environment, bool mcuDue, bool bluetoothDue)
{
    // The emptiness test comes first because calling an empty std::function throws.
    const auto stopRequested = [&environment] { return environment.stopRequested && environment.stopRequested(); };
    int result = 0;

    if (bluetoothDue)
    {
        environment.enterBluetoothUpdateMode();
        environment.sleep (bluetoothModeSwitchMs);
        environment.disconnect();

        // Checked only after the disconnect, so a stop during the mode switch still lets go of the
        // amplifier. The same check also catches a sleep that a stop request cut short.
        if (stopRequested())
            return updateRunStoppedCode;

        environment.adjustProgress ([] (double) { return 0.02; });

        result = environment.runBluetoothStage (mcuDue);

        if (stopRequested())
            return updateRunStoppedCode;

        // An incomplete Bluetooth update still lets the MCU be updated; any other failure ends here.
        if (result != 0 && result != bluetoothIncompleteCode)
            return result;
    }

    if (mcuDue)
    {
        if (bluetoothDue)
        {
            // The module restarts after its download; look for the amplifier until it is back.
            if (environment.scanAndConnect())
                environment.writeLine (foundAgainLine);

            // The device is looked for before each sleep, so an amplifier that is already back
            // costs no waiting. waited runs 0, 4000, up to 64000, which allows at most 17 sleeps;
            // time spent scanning is not counted.
            for (int waited = 0; ! environment.hasCurrentDevice() && waited < amplifierWaitMs; waited += amplifierWaitStepMs)
            {
                environment.sleep (amplifierWaitStepMs);

                if (stopRequested())
                    return updateRunStoppedCode;

                environment.adjustProgress (progressAfterWaitStep);

                if (environment.scanAndConnect())
                    environment.writeLine (foundAgainLine);
            }

            environment.stopMonitoring();

            if (stopRequested())
                return updateRunStoppedCode;
        }

        const std::function<void (int)> progress = [&environment, bluetoothDue] (int percent)
        {
            // The line shows the MCU stage's own percentage, the bar the mapped one: after a
            // Bluetooth stage, 40 is written as 40% but moves the bar to 0.7. shown is captured by
            // value because the adjustment may run after this call has returned.
            environment.writeLine ("Updating: " + std::to_string (percent) + "%");
            const int shown = mcuProgressShown (percent, bluetoothDue);
            environment.adjustProgress ([shown] (double) { return shown / 100.0; });
        };

        const int mcuResult = environment.runMcuStage (progress);

        // An MCU failure replaces the Bluetooth result, but an MCU success does not hide an
        // incomplete Bluetooth stage: -4 followed by 0 still returns -4.
        if (mcuResult != 0)
            result = mcuResult;
        else if (result != bluetoothIncompleteCode)
            result = 0;
    }

    return result;
}
