#pragma once

#include <atomic>
#include <functional>
#include <string>

class AsnycBLEEventListener;
class StateCompletion;

/** Our own result code for an update run that stopped on an unexpected error (an exception from
    the device code); shown as "Error Code: -22" with the generic advice. */
constexpr int updateRunFailedCode = -22;

/** What the update run may return besides the codes of the Bluetooth module and of the MCU
    update session. */
constexpr int bluetoothIncompleteCode = -4;  ///< the Bluetooth stage was incomplete; the MCU stage still ran
constexpr int bluetoothNoVersionCode = -3;   ///< "ble_firmware.fw" gave no version text
constexpr int bluetoothFileRefusedCode = -65535; ///< the vendor library refused "ble_firmware.fw"
constexpr int updateRunStoppedCode = 17;     ///< stopped on request (the window is closing); the MCU session's own code

/** The bar position (in percent) for an MCU update percentage: the percentage itself, or, when
    the Bluetooth module was updated first in the same run, 50 plus half of it. */
int mcuProgressShown (int percent, bool bluetoothUpdated);

/** One step of the wait for the amplifier after the Bluetooth stage: 1 % more, but never past
    50 %, which is where the MCU stage starts. */
double progressAfterWaitStep (double progress);

/** Everything the update run touches outside itself, so that tests can run it without an
    amplifier or a window. forWindow() gives the real one. Called on the run's worker thread;
    adjustProgress hands its function to the message thread. */
struct UpdateRunEnvironment
{
    /** Sleeps; the window's ends early once stopRequested answers true. */
    std::function<void (int milliseconds)> sleep;

    /** True once the run is to stop at its next safe point; empty: never. */
    std::function<bool()> stopRequested;
    std::function<void (const std::string&)> writeLine;     ///< one line to standard output, flushed

    /** Replaces the bar's progress (0.0 to 1.0) with the function's result for the current one. */
    std::function<void (std::function<double (double)>)> adjustProgress;

    std::function<void()> enterBluetoothUpdateMode;          ///< "SetFwStatus" 2 on the current device
    std::function<void()> disconnect;
    std::function<void()> stopMonitoring;
    std::function<bool()> scanAndConnect;                    ///< true when it connected to the first amplifier found
    std::function<bool()> hasCurrentDevice;

    /** Runs the Bluetooth module download (combinedUpdate: an MCU update follows) and returns
        its result: 0, the module's code, or one of the codes above. A stop request ends the
        wait for the module at its next 500 ms check. */
    std::function<int (bool combinedUpdate)> runBluetoothStage;

    /** Runs the MCU update with the embedded image, calling the function with each percentage;
        returns 0 or the session's error code (updateRunStoppedCode when a stop request ended it
        between two chunks, without the final status write). */
    std::function<int (const std::function<void (int percent)>&)> runMcuStage;

    /** The real environment: the device manager, the embedded image, "ble_firmware.fw" in the
        working directory, bluetoothListener for the module's progress, and the progress view of
        the window that completion is bound to (adjustments are dropped once that state is gone).
        stopFlag, once true, stops the run at its next safe point and cuts its sleeps short.
        Create it on the message thread; the listener and the flag must outlive the run. */
    static UpdateRunEnvironment forWindow (const StateCompletion& completion, AsnycBLEEventListener& bluetoothListener,
                                           const std::atomic<bool>& stopFlag);
};

/** The milliseconds waited after "SetFwStatus" 2 before letting go of the amplifier, between two
    looks for the amplifier after the Bluetooth stage, and at most in all for it. */
constexpr int bluetoothModeSwitchMs = 3000;
constexpr int amplifierWaitStepMs = 4000;
constexpr int amplifierWaitMs = 65000;

/** The firmware update run, on a worker thread: the Bluetooth stage when bluetoothDue (the
    amplifier is switched to Bluetooth update mode and let go), then, when mcuDue, the wait for
    the amplifier to come back and the MCU stage. Moves the progress bar on the way and returns
    the run's result: 0 when everything asked for was updated, else the failure code.
    A stop request ends the run at the next step boundary with updateRunStoppedCode. */
int runUpdate (UpdateRunEnvironment& environment, bool mcuDue, bool bluetoothDue);
