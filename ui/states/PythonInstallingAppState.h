#pragma once

#include "ui/PythonInstaller.h"
#include "ui/states/AppState.h"
#include "ui/states/BackgroundTask.h"
#include "ui/states/StateCompletion.h"

namespace ui
{
/** Makes a Python 2.7 interpreter available (installPython) before the firmware update, on
    platforms whose updater needs one. Reached only through the Python page's "Proceed", which
    this build never shows. Success starts the update run; a failure shows its code. */
class PythonInstallingAppState : public AppState
{
public:
    void enter (WindowController& window) override;
    bool isBusy() const override { return task.isRunning(); }

    /** The end of the installation, on the message thread: progress 1.0, then the update run
        with the plan the connected screen offered for ok, or the Failed screen with result. */
    static void finish (WindowController& window, session::ResultCode result);

private:
    PythonInstallEnvironment environment;
    StateCompletion completion;
    BackgroundTask task; // last: joined before anything else of this state goes
};
} // namespace ui
