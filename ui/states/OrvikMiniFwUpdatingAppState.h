#pragma once

#include "ui/UpdateRun.h"
#include "ui/states/AppState.h"
#include "ui/states/BackgroundTask.h"
#include "update/BleFirmwareUpdater.h"

#include <memory>

/** The firmware update run: shows the progress screen and runs runUpdate in a task with the
    connected screen's rows (an arrow marks a firmware that is due). The task's posted result
    replaces this state with the result screen and shows the toast.

    Threading: no button leads out of the progress screen and monitoring is off, so nothing but
    the task's own final call replaces this state (clicks go through requestState, which ignores
    them while the task runs). The rows are read here, on the message thread, and handed to the
    task as values. */
class OrvikMiniFwUpdatingAppState : public AppState
{
public:
    void enter (MainComponent& owner) override;
    bool isBusy() const override { return task.isRunning(); }

    /** The end of a run, on the message thread: the result screen for result (0 = updated) and
        the toast for 4 s. */
    static void finish (MainComponent& owner, int result);

    /** Hears the Bluetooth module's progress; declared before the task so that it outlives the
        task and with it the Bluetooth updater that reports to it. */
    std::unique_ptr<AsnycBLEEventListener> bleListener;

private:
    UpdateRunEnvironment environment;
    BackgroundTask task; // last: joined before anything else of this state goes
};
