#include "device/QmQueue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#if defined(__linux__)
 #include <cerrno>
 #include <ctime>
 #include <linux/futex.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

namespace qmhw
{
#if defined(__linux__)
namespace
{
    static_assert (sizeof (std::atomic<uint32_t>) == sizeof (uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
                   "the kernel waits on the atomic's own 32 bits");

    uint32_t* wordOf (std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*> (&word); }

    /** Sleeps while word still holds seen, until woken or until deadline (no limit when null).
        False once the deadline has passed. The steady clock is CLOCK_MONOTONIC on Linux. */
    bool sleepWhileUnchanged (std::atomic<uint32_t>& word, uint32_t seen, const std::chrono::steady_clock::time_point* deadline)
    {
        timespec until {};

        if (deadline != nullptr)
        {
            const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds> (deadline->time_since_epoch()).count();
            until.tv_sec = static_cast<time_t> (sinceEpoch / 1000000000);
            until.tv_nsec = static_cast<long> (sinceEpoch % 1000000000);
        }

        // Returns at once when word no longer holds seen: a push in between is never missed.
        const auto result = ::syscall (SYS_futex, wordOf (word), FUTEX_WAIT_BITSET_PRIVATE, seen,
                                       deadline != nullptr ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
        return result == 0 || errno != ETIMEDOUT;
    }

    void wakeOneSleeper (std::atomic<uint32_t>& word)
    {
        ::syscall (SYS_futex, wordOf (word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
} // namespace
#endif

void QmQueue::grow()
{
    // Keeps the entries in order at the front of a ring twice the size (capacity at most).
    std::vector<std::vector<uint8_t>> larger (ring.empty() ? 4 : std::min (capacity, ring.size() * 2));

    for (size_t i = 0; i < count; ++i)
        larger[i] = std::move (slotAt (i));

    // Spare buffers keep their capacity for later messages.
    for (size_t i = count; i < ring.size(); ++i)
        larger[i] = std::move (slotAt (i));

    ring = std::move (larger);
    head = 0;
}

void QmQueue::empty (std::vector<uint8_t>& buffer)
{
    if (buffer.capacity() > keptBufferBytes)
        std::vector<uint8_t>().swap (buffer);
    else
        buffer.clear(); // keeps its capacity for a later message
}

void QmQueue::push (const uint8_t* data, int length)
{
    if (data == nullptr || length < 0)
        return;

    {
        std::lock_guard<std::mutex> lock (mutex);

        if (count == capacity)
        {
            // Full: the oldest message makes room; its buffer is reused for the new one.
            empty (slotAt (0));
            head = (head + 1) % ring.size();
            --count;
            ++droppedOldest;
        }
        else if (count == ring.size())
        {
            grow();
        }

        slotAt (count).assign (data, data + length);
        ++count;
#if defined(__linux__)
        pushes.fetch_add (1);
#endif
    }

#if defined(__linux__)
    // A reader counts itself in under the mutex before it sleeps, so one that is about to sleep
    // is seen here; one that is not yet asleep finds pushes changed and does not sleep at all.
    if (sleepingReaders.load() > 0)
        wakeOneSleeper (pushes);
#else
    messageArrived.notify_one();
#endif
}

int QmQueue::pop (uint8_t* out, int outSize, int timeoutMs)
{
    if (out == nullptr)
        return 0;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        while (count == 0)
        {
#if defined(__linux__)
            // The mutex is not held while sleeping, and is taken back uncontended.
            const auto seen = pushes.load();
            sleepingReaders.fetch_add (1);
            lock.unlock();
            const auto inTime = sleepWhileUnchanged (pushes, seen, timeoutMs == 0 ? nullptr : &deadline);
            lock.lock();
            sleepingReaders.fetch_sub (1);

            if (! inTime && count == 0)
                return -1;
#else
            if (timeoutMs == 0)
                messageArrived.wait (lock);
            else if (messageArrived.wait_until (lock, deadline) == std::cv_status::timeout && count == 0)
                return -1;
#endif
        }

        auto& message = slotAt (0);
        const auto length = static_cast<int> (message.size());
        const auto fits = length <= outSize;

        if (fits && length > 0)
            std::memcpy (out, message.data(), message.size());

        empty (message);
        head = (head + 1) % ring.size();
        --count;

        if (fits)
            return length;

        // Too long for the reader's buffer: dropped rather than cut, and the wait goes on.
        ++droppedOversized;
    }
}

void QmQueue::clear()
{
    std::lock_guard<std::mutex> lock (mutex);

    for (size_t i = 0; i < count; ++i)
        empty (slotAt (i));

    head = 0;
    count = 0;
}

size_t QmQueue::size() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return count;
}

uint64_t QmQueue::droppedOldestCount() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return droppedOldest;
}

size_t QmQueue::heldBufferBytes() const
{
    std::lock_guard<std::mutex> lock (mutex);
    size_t bytes = 0;

    for (const auto& buffer : ring)
        bytes += buffer.capacity();

    return bytes;
}

uint64_t QmQueue::droppedOversizedCount() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return droppedOversized;
}
} // namespace qmhw
