#pragma once

#include "ui/states/AppState.h"
#include "ui/states/BackgroundTask.h"
#include "ui/states/StateCompletion.h"

/** The short step after "Update Firmware": stops monitoring (on the message thread, as it is
    entered, so that no monitoring tick can start a connection attempt once the update is
    chosen), then its task's posted call starts the update run (OrvikMiniFwUpdatingAppState). */
class OrvikMiniFwCheckingAppState : public AppState
{
public:
    void enter (MainComponent& owner) override;
    bool isBusy() const override { return task.isRunning(); }

private:
    StateCompletion completion;
    BackgroundTask task; // last: joined before anything else of this state goes
};
