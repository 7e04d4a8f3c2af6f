#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform
{
/** Sleeping until a 32-bit word changes, the way the system offers it directly: a futex on
    Linux, WaitOnAddress on Windows.

    A reply queue's reader sleeps on the queue's count of pushes with these instead of on a
    condition variable. Waking from a condition variable takes its mutex back marked as
    contended, so the reader's unlock costs one more system call for every reply although no
    one waits for the mutex; a reader woken here takes the mutex back uncontended.
*/

/** Sleeps while word still holds seen, until woken or until deadline (no limit when null).
    Returns at once when word no longer holds seen, so a change just before the call is never
    missed; may also return early for no reason, so callers check their condition again.
    False only once the deadline has passed. */
bool waitWhileUnchanged (std::atomic<uint32_t>& word, uint32_t seen,
                         const std::chrono::steady_clock::time_point* deadline);

/** Wakes one thread sleeping in waitWhileUnchanged on word. */
void wakeOneWaiter (std::atomic<uint32_t>& word);
} // namespace platform
