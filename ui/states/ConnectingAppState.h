#pragma once

#include "ui/states/AppState.h"
#include "ui/states/BackgroundTask.h"
#include "ui/states/StateCompletion.h"

namespace ui
{
class Screens;

/** A connection attempt: scans for amplifiers and connects to the first one found in a
    background task (AmplifierLink::scanAndConnectFirst), or goes back (with a toast) when none
    answers.

    Threading: monitoring is stopped before the task starts, so no monitoring scan on the message
    thread competes with the task's scan. The scan needs the message thread (port lists and port
    opening are handed to it and waited for), so the message thread must never wait for this task
    while it scans: the action button is disabled, clicks that would replace a busy state are
    ignored (WindowController::requestState), and the next state is set only by the task's own
    posted call, which the task posts as its very last action. When that call replaces this state,
    the destructor joins a task that has already returned or is returning. The posted call is
    bound to this state: if a click or a monitoring tick has replaced it meanwhile, the call does
    nothing. */
class ConnectingAppState : public AppState
{
public:
    /** @param fromTroubleshooting true when started from the troubleshooting page: the screen stays,
        a failure returns there, and a connection shows the "Troubleshooting Mode" banner. */
    explicit ConnectingAppState (bool fromTroubleshooting) : troubleshooting (fromTroubleshooting) {}

    void enter (WindowController& window) override;
    bool isBusy() const override { return task.isRunning(); }
    void clicked (Control control, WindowController& window) override;

    /** The connecting screen: the screen shown stays, the message screen's action button reads
        "Connecting..." and is disabled. */
    static void showScreen (Screens& screens);

    /** The buttons of the screen that stays while an amplifier is looked for and identified
        (the initial or connected screen, or the troubleshooting page) mean what they meant
        there. Returns false for any other control. */
    static bool clickedOnKeptScreen (Control control, WindowController& window);

    /** The end of an attempt, on the message thread: sets the connected state when numberFound
        amplifiers were found (one that could not be opened is left to the identification, which
        then says so), or shows the toast and goes back. */
    static void finish (WindowController& window, int numberFound, bool troubleshooting, bool inputInUse = false);

    /** The toast when no amplifier was found but an amplifier input could not be opened. */
    static constexpr const char* inputInUseToast = "The Orvik GO is in use by another program. Close the other music program and try again.";

    const bool troubleshooting;

private:
    StateCompletion completion;
    BackgroundTask task; // last: joined before anything else of this state goes
};
} // namespace ui
