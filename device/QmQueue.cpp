#include "device/QmQueue.h"

#include <chrono>
#include <cstring>

namespace qmhw
{
void QmQueue::push (const uint8_t* data, int length)
{
    if (data == nullptr || length < 0)
        return;

    {
        std::lock_guard<std::mutex> lock (mutex);
        messages.emplace_back (data, data + length);
    }

    messageArrived.notify_one();
}

int QmQueue::pop (uint8_t* out, int outSize, int timeoutMs)
{
    if (out == nullptr)
        return 0;

    std::unique_lock<std::mutex> lock (mutex);

    while (messages.empty())
    {
        if (timeoutMs == 0)
        {
            messageArrived.wait (lock);
        }
        else if (messageArrived.wait_for (lock, std::chrono::milliseconds (timeoutMs)) == std::cv_status::timeout
                 && messages.empty())
        {
            return -1;
        }
    }

    auto message = std::move (messages.front());
    messages.pop_front();
    lock.unlock();

    const auto length = static_cast<int> (message.size());

    if (length > outSize)
        return -1;

    if (length > 0)
        std::memcpy (out, message.data(), message.size());

    return length;
}

void QmQueue::clear()
{
    std::lock_guard<std::mutex> lock (mutex);
    messages.clear();
}

size_t QmQueue::size() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return messages.size();
}
} // namespace qmhw
