#pragma once

#include "ui/states/AppState.h"
#include "ui/states/BackgroundTask.h"
#include "ui/states/StateCompletion.h"
#include "update/UpdatePlan.h"

/** The short step after "Update Firmware": stops monitoring (on the message thread, as it is
    entered, so that no monitoring tick can start a connection attempt once the update is
    chosen), then its task's posted call starts the update run (FirmwareUpdatingAppState) with
    the plan the connected screen offered. */
class UpdateStartingAppState : public AppState
{
public:
    explicit UpdateStartingAppState (const UpdatePlan& updatePlan) : plan (updatePlan) {}

    void enter (MainComponent& owner) override;
    bool isBusy() const override { return task.isRunning(); }

    const UpdatePlan plan;

private:
    StateCompletion completion;
    BackgroundTask task; // last: joined before anything else of this state goes
};
