#include "platform/InterruptCatcher.h"

#include <windows.h>

#include <atomic>

namespace platform
{
namespace
{
std::atomic<bool> requestCaught { false };

/** Set when the catcher goes: a handler waiting on the console's closing may return. Made once
    and kept for the process's life, so a late handler never waits on a closed handle. */
HANDLE catcherGone()
{
    static const HANDLE event = CreateEventW (nullptr, TRUE, TRUE, nullptr);
    return event;
}

/** Below the system's own bound for a closing console (5 s), after which it ends the process anyway. */
constexpr DWORD closeWaitMs = 4500;

BOOL WINAPI noteRequest (DWORD event)
{
    // A second request goes on to the next handler, the system's default, which ends the process.
    if (requestCaught.exchange (true))
        return FALSE;

    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject (catcherGone(), closeWaitMs);

    return TRUE;
}
} // namespace

InterruptCatcher::InterruptCatcher()
{
    requestCaught.store (false);
    ResetEvent (catcherGone());
    SetConsoleCtrlHandler (noteRequest, TRUE);
}

InterruptCatcher::~InterruptCatcher()
{
    SetConsoleCtrlHandler (noteRequest, FALSE);
    SetEvent (catcherGone());
}

bool InterruptCatcher::caught() const noexcept
{
    return requestCaught.load();
}

void endProcessOnInterrupt()
{
}
} // namespace platform
