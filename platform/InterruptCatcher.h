#pragma once

namespace platform
{
/** Turns the first request to end the program into a note the program can act on at a safe
    point: Ctrl+C and SIGTERM on POSIX systems; on Windows the console's Ctrl+C, Ctrl+Break and
    its closing (and the ending of the session).

    While an object lives, the first such request does not end the process; caught() answers
    true from then on. Every later request has the system's default effect: a second Ctrl+C ends
    the process at once. When the object goes, the handling it found is back.

    POSIX: a signal handler that only stores into a lock-free atomic (SA_RESETHAND gives the
    next signal its default effect). Windows: a console control handler; on the closing of the
    console the system ends the process as soon as the handler returns, so there the handler
    waits, for a few seconds at most, until the object goes, so that what the program does after
    the note (its report, its records) is done first.

    One object at a time, made and destroyed on one thread; caught() may be asked on any thread.
*/
class InterruptCatcher
{
public:
    InterruptCatcher();
    ~InterruptCatcher();

    InterruptCatcher (const InterruptCatcher&) = delete;
    InterruptCatcher& operator= (const InterruptCatcher&) = delete;

    /** True once a request to end the program came while this object lived. */
    bool caught() const noexcept;
};

/** Gives Ctrl+C its default effect, ending the process at once: on POSIX systems the framework's
    own SIGINT handler would hold it back until the current work is done. Nothing to do on
    Windows. */
void endProcessOnInterrupt();
} // namespace platform
