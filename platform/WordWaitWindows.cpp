/*
 * Waits and wakes through WaitOnAddress, turning the absolute deadline into the milliseconds still
 * left.
 */
#include "platform/WordWait.h"

#include <windows.h>

#include <algorithm>

namespace platform
{
bool waitWhileUnchanged (std::atomic<uint32_t>& word, uint32_t seen,
                         const std::chrono::steady_clock::time_point* deadline)
{
    DWORD waitMs = INFINITE;

    if (deadline != nullptr)
    {
        // Rounded up, so 0.4 ms left waits 1 ms instead of counting as already expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds> (*deadline - std::chrono::steady_clock::now()).count();

        if (left <= 0)
            return false;

        // The cap keeps a long finite wait from turning into INFINITE.
        waitMs = static_cast<DWORD> (std::min<long long> (left, INFINITE - 1));
    }

    if (WaitOnAddress (reinterpret_cast<volatile void*> (&word), &seen, sizeof (seen), waitMs))
        return true;

    return GetLastError() != ERROR_TIMEOUT;
}

void wakeOneWaiter (std::atomic<uint32_t>& word)
{
    WakeByAddressSingle (reinterpret_cast<void*> (&word));
}
} // namespace platform
