#pragma once

#include "platform/SystemAwake.h"
#include "session/OperationResult.h"
#include "ui/UpdateProgressToWindow.h"
#include "ui/states/AppState.h"
#include "ui/states/BackgroundTask.h"
#include "ui/states/StateCompletion.h"
#include "update/UpdateAttemptRecorder.h"
#include "update/UpdateRun.h"
#include "update/UpdatePlan.h"

#include <atomic>
#include <functional>
#include <memory>

namespace ui
{
/** The firmware update run: shows the progress screen and runs runUpdate in a task with the plan
    of what is due, as the identification decided it. The task's posted result replaces this
    state with the result screen and shows the toast.

    Threading: no button leads out of the progress screen and monitoring is off, so nothing but
    the task's own final call replaces this state (clicks go through requestState, which ignores
    them while the task runs).

    Closing the window while the task runs asks first (asksBeforeClosing); closing anyway sets
    the stop flag, and the task ends at its next safe point: between two WriteFlash chunks (no
    final status write, so a partly written amplifier stays in update mode), when the Bluetooth
    download returns or at its next 500 ms check, or when one of its waits is cut short. */
class FirmwareUpdatingAppState : public AppState
{
public:
    explicit FirmwareUpdatingAppState (const update::UpdatePlan& updatePlan) : plan (updatePlan) {}

    void enter (WindowController& window) override;
    bool isBusy() const override { return task.isRunning(); }
    bool asksBeforeClosing() const override { return task.isRunning(); }
    void requestStop() override { stopFlag = true; }
    bool sendsFarewellOnClose() const override { return false; }

    /** The end of a run, on the message thread: the result screen for result (ok = updated) and
        the toast for 4 s. */
    static void finish (WindowController& window, const session::OperationResult& result);

    /** What the run rewrites. */
    const update::UpdatePlan plan;

    /** Shows the run's progress bar and hears the module's; declared before the task so that
        it outlives the task and with it the Bluetooth updater that reports to it. */
    std::unique_ptr<UpdateProgressToWindow> progressListener;

private:
    /** While the run lasts the system does not go to sleep and the screen saver stays off. */
    struct KeptAwake
    {
        KeptAwake() { juce::Desktop::setScreenSaverEnabled (false); }
        ~KeptAwake() { juce::Desktop::setScreenSaverEnabled (true); }

        platform::SystemAwake system;
    };

    std::atomic<bool> stopFlag { false };
    std::unique_ptr<KeptAwake> awake; // goes after the task has been joined
    StateCompletion completion;
    update::UpdateRunEnvironment environment;
    std::unique_ptr<update::UpdateAttemptRecorder> attemptRecorder; // the run's record in the update history
    BackgroundTask task; // last: joined before anything else of this state goes
};
} // namespace ui
