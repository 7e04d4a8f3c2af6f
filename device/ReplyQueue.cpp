#include "device/ReplyQueue.h"

#include "platform/WordWait.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace device
{
void ReplyQueue::grow()
{
    // Keeps the entries in order at the front of a ring twice the size (capacity at most).
    std::vector<std::vector<uint8_t>> larger (ring.empty() ? 4 : std::min (capacity, ring.size() * 2));
    std::vector<uint8_t> largerTags (larger.size());

    for (size_t i = 0; i < count; ++i)
    {
        larger[i] = std::move (entryAt (i));
        largerTags[i] = tagAt (i);
    }

    // Spare buffers keep their capacity for later messages.
    for (size_t i = count; i < ring.size(); ++i)
        larger[i] = std::move (entryAt (i));

    ring = std::move (larger);
    tags = std::move (largerTags);
    head = 0;
}

void ReplyQueue::empty (std::vector<uint8_t>& buffer)
{
    if (buffer.capacity() > keptBufferBytes)
        std::vector<uint8_t>().swap (buffer);
    else
        buffer.clear(); // keeps its capacity for a later message
}

void ReplyQueue::push (const uint8_t* data, int length, uint8_t tag)
{
    if (data == nullptr || length < 0)
        return;

    {
        std::lock_guard<std::mutex> lock (mutex);

        if (count == capacity)
        {
            // Full: the oldest message makes room; its buffer is reused for the new one.
            empty (entryAt (0));
            head = (head + 1) % ring.size();
            --count;
            ++droppedOldest;
        }
        else if (count == ring.size())
        {
            grow();
        }

        entryAt (count).assign (data, data + length);
        tagAt (count) = tag;
        ++count;
        pushes.fetch_add (1);
    }

    // A reader counts itself in under the mutex before it sleeps, so one that is about to sleep
    // is seen here; one that is not yet asleep finds pushes changed and does not sleep at all.
    if (sleepingReaders.load() > 0)
        platform::wakeOneWaiter (pushes);
}

std::optional<int> ReplyQueue::pop (uint8_t* out, int outSize, int timeoutMs, uint8_t* tag)
{
    if (out == nullptr)
        return 0;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        while (count == 0)
        {
            // The mutex is not held while sleeping, and is taken back uncontended.
            const auto seen = pushes.load();
            sleepingReaders.fetch_add (1);
            lock.unlock();
            const auto inTime = platform::waitWhileUnchanged (pushes, seen, timeoutMs == 0 ? nullptr : &deadline);
            lock.lock();
            sleepingReaders.fetch_sub (1);

            if (! inTime && count == 0)
                return std::nullopt;
        }

        auto& message = entryAt (0);
        const auto length = static_cast<int> (message.size());
        const auto fits = length <= outSize;

        if (fits && length > 0)
            std::memcpy (out, message.data(), message.size());

        if (fits && tag != nullptr)
            *tag = tagAt (0);

        empty (message);
        head = (head + 1) % ring.size();
        --count;

        if (fits)
            return length;

        // Too long for the reader's buffer: dropped rather than cut, and the wait goes on.
        ++droppedOversized;
    }
}

void ReplyQueue::clear()
{
    std::lock_guard<std::mutex> lock (mutex);

    for (size_t i = 0; i < count; ++i)
        empty (entryAt (i));

    head = 0;
    count = 0;
}

size_t ReplyQueue::size() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return count;
}

uint64_t ReplyQueue::droppedOldestCount() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return droppedOldest;
}

size_t ReplyQueue::heldBufferBytes() const
{
    std::lock_guard<std::mutex> lock (mutex);
    size_t bytes = 0;

    for (const auto& buffer : ring)
        bytes += buffer.capacity();

    return bytes;
}

uint64_t ReplyQueue::droppedOversizedCount() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return droppedOversized;
}
} // namespace device
