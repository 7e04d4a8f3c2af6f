#include "platform/InterruptCatcher.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace platform
{
namespace
{
std::atomic<bool> requestCaught { false };
static_assert (std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

constexpr int caughtSignals[] = { SIGINT, SIGTERM };
struct sigaction handlingFound[std::size (caughtSignals)] {};

extern "C" void noteRequest (int)
{
    requestCaught.store (true);
}
} // namespace

InterruptCatcher::InterruptCatcher()
{
    requestCaught.store (false);

    struct sigaction action {};
    action.sa_handler = noteRequest;
    sigemptyset (&action.sa_mask);
    // The handler is used once, then the default is back; interrupted system calls go on.
    action.sa_flags = SA_RESETHAND | SA_RESTART;

    for (size_t i = 0; i < std::size (caughtSignals); ++i)
        ::sigaction (caughtSignals[i], &action, &handlingFound[i]);
}

InterruptCatcher::~InterruptCatcher()
{
    for (size_t i = 0; i < std::size (caughtSignals); ++i)
        ::sigaction (caughtSignals[i], &handlingFound[i], nullptr);
}

bool InterruptCatcher::caught() const noexcept
{
    return requestCaught.load();
}

void endProcessOnInterrupt()
{
    ::signal (SIGINT, SIG_DFL);
}
} // namespace platform
