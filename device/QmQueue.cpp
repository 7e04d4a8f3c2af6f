#include "device/QmQueue.h"

#include <chrono>
#include <cstring>

namespace qmhw
{
void QmQueue::grow()
{
    // Keeps the entries in order at the front of a ring twice the size.
    std::vector<std::vector<uint8_t>> larger (ring.empty() ? 4 : ring.size() * 2);

    for (size_t i = 0; i < count; ++i)
        larger[i] = std::move (slotAt (i));

    // Spare buffers keep their capacity for later messages.
    for (size_t i = count; i < ring.size(); ++i)
        larger[i] = std::move (slotAt (i));

    ring = std::move (larger);
    head = 0;
}

void QmQueue::push (const uint8_t* data, int length)
{
    if (data == nullptr || length < 0)
        return;

    {
        std::lock_guard<std::mutex> lock (mutex);

        if (count == ring.size())
            grow();

        slotAt (count).assign (data, data + length);
        ++count;
    }

    messageArrived.notify_one();
}

int QmQueue::pop (uint8_t* out, int outSize, int timeoutMs)
{
    if (out == nullptr)
        return 0;

    std::unique_lock<std::mutex> lock (mutex);

    while (count == 0)
    {
        if (timeoutMs == 0)
        {
            messageArrived.wait (lock);
        }
        else if (messageArrived.wait_for (lock, std::chrono::milliseconds (timeoutMs)) == std::cv_status::timeout
                 && count == 0)
        {
            return -1;
        }
    }

    auto& message = slotAt (0);
    auto length = static_cast<int> (message.size());

    if (length > outSize)
        length = -1; // dropped: it would not fit the reader's buffer
    else if (length > 0)
        std::memcpy (out, message.data(), message.size());

    message.clear(); // keeps its capacity for a later message
    head = (head + 1) % ring.size();
    --count;
    return length;
}

void QmQueue::clear()
{
    std::lock_guard<std::mutex> lock (mutex);

    for (size_t i = 0; i < count; ++i)
        slotAt (i).clear();

    head = 0;
    count = 0;
}

size_t QmQueue::size() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return count;
}
} // namespace qmhw
