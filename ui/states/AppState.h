#pragma once

#include "ui/views/Control.h"

namespace ui
{
class WindowController;

/** One state of the window's state machine.

    A state is created by whoever decides the transition, handed to WindowController::setState and
    owned by the controller until the next state replaces it. Destroying a state waits for its
    background task, if it has one.
*/
class AppState
{
public:
    virtual ~AppState() = default;

    /** The entry action, on the message thread: queues the state's screen and starts its task,
        then returns at once. It never switches the state itself. */
    virtual void enter (WindowController& window) = 0;

    /** True while the state's task still runs. Such a task may be waiting for the message thread,
        so the message thread must not replace (and thereby wait for) the state; clicks that
        would do so are ignored meanwhile. */
    virtual bool isBusy() const { return false; }

    /** True while closing the window would cut short work that can leave the amplifier without
        working firmware (the update run): the window asks the user first. */
    virtual bool asksBeforeClosing() const { return false; }

    /** Closing anyway: asks the state's task to stop at its next safe point. Message thread;
        returns at once. */
    virtual void requestStop() {}

    /** Whether closing the window in this state may send the farewell "SetFwStatus" 1 to a
        connected amplifier. Not during or right after an update run, which writes the status
        itself and must not have it written over a partly written image. */
    virtual bool sendsFarewellOnClose() const { return true; }

    /** A click on control, on the message thread: each state decides the buttons of the screen
        it shows (or keeps showing from the state before). Pages open and quitting happen at once;
        a click that leads to another state goes through WindowController::requestState, which
        ignores it while this state's task runs. Replacing the state destroys this object: nothing
        of it is used after that. This base opens the message screen's two web pages, which every
        state may still show, and ignores everything else. */
    virtual void clicked (Control control, WindowController& window);
};
} // namespace ui
