#pragma once

#include "platform/InterruptCatcher.h"
#include "update/UpdateCallbacks.h"

#include <string>

namespace app
{
/** A console update's answer to Ctrl+C and SIGTERM (on Windows also to the closing of its
    console) for as long as it lives (platform::InterruptCatcher): the first one asks the run to
    stop at its next safe point. Once the run is past its last safe point (holdFrom), it goes on
    to its end instead, and says so once on standard error. A further one ends the process at
    once. Used on the run's thread only. */
class ConsoleInterruption
{
public:
    /** True once interrupted, unless held: then the first call that sees the interruption says
        the held line and every call answers false. */
    bool stopRequested();

    /** The run's stop check: asks stopRequested(). This object must outlive it. */
    update::StopCheck stopCheck();

    /** From now on an interruption does not stop the run; heldLine says why and what happens. */
    void holdFrom (std::string heldLine);

private:
    platform::InterruptCatcher catcher;
    std::string heldLine;
    bool held = false;
    bool saidHeld = false;
};
} // namespace app
