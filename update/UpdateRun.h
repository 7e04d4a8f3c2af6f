#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/OperationResult.h"
#include "update/BluetoothDownloadListener.h"
#include "update/UpdateCallbacks.h"
#include "update/UpdatePlan.h"
#include "update/UpdateProgress.h"

#include <functional>
#include <string>
#include <vector>

namespace device
{
class DeviceManager;
}

namespace update
{
/** Everything the update run touches outside itself, so that tests can run it without an
    amplifier or a window. forAmplifier() gives the real one; the window adds its progress bar,
    the console its report lines. Called on the run's worker thread. */
struct UpdateRunEnvironment
{
    /** Sleeps; the window's ends early once stopRequested answers true. */
    std::function<void (int milliseconds)> sleep;

    /** True once the run is to stop at its next safe point; empty: never. */
    StopCheck stopRequested;
    std::function<void (const std::string&)> writeLine;     ///< one report line

    /** How far a step of the run is, from 0.0 to 1.0 (see UpdateProgress); the Bluetooth
        download's own progress comes from the module's listener instead. Empty: not shown. */
    std::function<void (UpdateProgress::Step step, double fraction)> reportProgress;

    std::function<bool()> enterBluetoothUpdateMode;          ///< "SetFwStatus" 2 on the current device; false when it could not be sent
    std::function<void()> disconnect;
    /** Scans and connects to the amplifier with this serial number (the first found when it is
        empty); true when it did. */
    std::function<bool (const std::string& serial)> scanAndConnect;
    std::function<bool()> hasCurrentDevice;

    /** The names of the MIDI inputs that may be an amplifier's, as the system lists them now: a
        cheap look that sends nothing, made often while the run waits for the amplifier. */
    std::function<std::vector<std::string>()> amplifierPortNames;

    /** Runs the Bluetooth module download, right after the amplifier was switched and let go,
        and returns its result (BluetoothDownloadOutcome::result): ok, bluetoothIncomplete, the
        module's own code as a module failure (isModuleCode), or one of ours such as
        bluetoothModuleSilent, bluetoothNoVersion, bluetoothFileRefused, bluetoothErrorEvent,
        bluetoothStillBusy. A stop request ends the wait for the module within a moment, the wait
        for the download's end at its next 500 ms check. */
    std::function<session::OperationResult()> runBluetoothStage;

    /** Runs the MCU update with the embedded image, calling the function with each percentage;
        returns ok or the session's error code (stoppedOnRequest when a stop request ended it
        between two chunks, without the final status write). */
    std::function<session::OperationResult (const std::function<void (int percent)>&)> runMcuStage;

    /** The real environment: the amplifier of manager (which must outlive the run), the embedded MCU image, "ble_firmware.fw" in the
        working directory with bluetoothListener hearing the module, report lines to
        platform::reportLine and no progress bar. sleep (empty: the real sleep) serves every wait,
        stopRequested (empty: never) every stop point, informationRead (empty: nobody) hears the
        firmware information the MCU stage reads in update mode. The listener must outlive the
        run. */
    static UpdateRunEnvironment forAmplifier (device::DeviceManager& manager, BluetoothDownloadListener& bluetoothListener,
                                              std::function<void (int milliseconds)> sleep = {},
                                              StopCheck stopRequested = {},
                                              std::function<void (const protocol::bootloader::FwInfo&)> informationRead = {});
};

/** The wait for the amplifier after the Bluetooth stage, in milliseconds: at most in all (the
    time its scans take not counted), between two looks at the port names, and between two scans
    while an amplifier port is listed but the amplifier has not been found. A scan asks every
    amplifier port and takes about a second, so it runs when a port appears, and else only now
    and then. */
constexpr int amplifierWaitMs = 65000;
constexpr int amplifierPollMs = 100;
constexpr int amplifierRescanMs = 4000;

/** The firmware update run, on a worker thread: the Bluetooth stage when plan.bluetoothDue (the
    amplifier is switched to Bluetooth update mode and let go at once; the stage waits for the
    module), then, when plan.mcuDue, the wait for the amplifier with plan.amplifierSerial to come
    back and the MCU stage. When plan.mcuFirst() the MCU stage runs first and the Bluetooth stage
    only after it succeeded, with no wait for the amplifier at the end. Moves the progress bar on
    the way and returns the run's result: ok when everything asked for was updated, else the
    failure (a Bluetooth module's own code stays marked as the module's: isModuleCode); amplifierNotBack when the amplifier was not back within amplifierWaitMs (the
    MCU stage is then never started on any other device). A stop request ends the run at the
    next step boundary, or a wait within a moment, with stoppedOnRequest. */
session::OperationResult runUpdate (UpdateRunEnvironment& environment, const UpdatePlan& plan);
} // namespace update
