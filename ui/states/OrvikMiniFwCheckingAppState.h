#pragma once

#include "ui/states/AppState.h"
#include "ui/states/BackgroundTask.h"

/** The short step after "Update Firmware": stops monitoring in a task, then the task's posted
    call starts the update run (OrvikMiniFwUpdatingAppState). */
class OrvikMiniFwCheckingAppState : public AppState
{
public:
    void enter (MainComponent& owner) override;
    bool isBusy() const override { return task.isRunning(); }

private:
    BackgroundTask task; // last: joined before anything else of this state goes
};
