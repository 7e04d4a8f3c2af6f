/*
 * Sleeps and wakes through the futex system call on the address of the atomic itself, where the
 * kernel compares the word with seen and goes to sleep as one step.
 */
#include "platform/WordWait.h"

#include <cerrno>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform
{
namespace
{
static_assert (sizeof (std::atomic<uint32_t>) == sizeof (uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
               "the kernel waits on the atomic's own 32 bits");

uint32_t* addressOf (std::atomic<uint32_t>& word)
{
    return reinterpret_cast<uint32_t*> (&word);
}
} // namespace

bool waitWhileUnchanged (std::atomic<uint32_t>& word, uint32_t seen,
                         const std::chrono::steady_clock::time_point* deadline)
{
    // FUTEX_WAIT_BITSET takes an absolute time on CLOCK_MONOTONIC, the steady clock's on Linux.
    timespec until {};

    if (deadline != nullptr)
    {
        const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds> (deadline->time_since_epoch()).count();
        // Split because tv_nsec must stay below one second: 2500000000 ns becomes 2 s and
        // 500000000 ns.
        until.tv_sec = static_cast<time_t> (sinceEpoch / 1000000000);
        until.tv_nsec = static_cast<long> (sinceEpoch % 1000000000);
    }

    const auto result = ::syscall (SYS_futex, addressOf (word), FUTEX_WAIT_BITSET_PRIVATE, seen,
                                   deadline != nullptr ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
    // A word that had already changed (EAGAIN) and a signal (EINTR) both count as waking, so the
    // caller checks its condition again.
    return result == 0 || errno != ETIMEDOUT;
}

void wakeOneWaiter (std::atomic<uint32_t>& word)
{
    ::syscall (SYS_futex, addressOf (word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
} // namespace platform
