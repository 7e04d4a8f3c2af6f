#pragma once

#include "session/OperationResult.h"
#include "update/BluetoothDownloadListener.h"
#include "update/UpdateCallbacks.h"
#include "update/UpdatePlan.h"
#include "update/UpdateProgress.h"
#include "update/UpdateRunObserver.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace device
{
class DeviceManager;
}

namespace update
{
/** How the MCU stage ended: its result and, after a success, the version the amplifier was found
    running, checked against the image's information block (empty for an image without one). */
struct McuStageOutcome
{
    session::OperationResult result;
    std::string installedVersion;
};

/** Everything the update run touches outside itself, so that tests can run it without an
    amplifier or a window. forAmplifier() gives the real one; the window adds its progress bar,
    both front ends an observer that says the run in the console's lines. Called on the run's
    worker thread. */
struct UpdateRunEnvironment
{
    /** Sleeps; the window's ends early once stopRequested answers true. */
    std::function<void (int milliseconds)> sleep;

    /** True once the run is to stop at its next safe point; empty: never. */
    StopCheck stopRequested;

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

    /** Runs the MCU update session on the current amplifier, telling reports each percentage
        written, the firmware information read in update mode, the final status write, the
        check of the new image and its confirmation. Returns ok or the session's
        failure (stoppedOnRequest when a stop request ended it between two chunks, without the
        final status write), and after a success the version the amplifier was found running. */
    std::function<McuStageOutcome (UpdateRunObserver& reports)> runMcuStage;

    /** Hear the run as it goes (see UpdateRunObserver), in this order; each must outlive the run. */
    std::vector<UpdateRunObserver*> observers;

    /** The real environment: the amplifier of manager (which must outlive the run), the MCU
        image in the file at imagePath (none: the embedded image), "ble_firmware.fw" in the
        working directory with bluetoothListener hearing the module (it must outlive the run),
        no progress bar and no observers. sleep (empty:
        the real sleep) serves every wait, stopRequested (empty: never) every stop point. */
    static UpdateRunEnvironment forAmplifier (device::DeviceManager& manager, BluetoothDownloadListener& bluetoothListener,
                                              std::function<void (int milliseconds)> sleep = {},
                                              StopCheck stopRequested = {}, std::optional<std::string> imagePath = std::nullopt);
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
    next step boundary, or a wait within a moment, with stoppedOnRequest.

    The observers hear the MCU stage's steps and every percentage written (every time it is
    reported), the amplifier found again after the Bluetooth stage, and the end of each stage
    that ran; the progress bar hears the write, the restart after it and the check of the new
    image, whose confirmation alone fills the MCU stage's share. The reason of a failure of the
    MCU stage or of the wait for the amplifier goes to platform::reportFailureLine, once, as soon
    as the stage ends; the Bluetooth stage's failures are said by its own lines. */
session::OperationResult runUpdate (UpdateRunEnvironment& environment, const UpdatePlan& plan);
} // namespace update
