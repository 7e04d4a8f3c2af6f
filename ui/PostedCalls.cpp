#include "ui/PostedCalls.h"

namespace ui
{
PostedCalls::~PostedCalls()
{
    dropAll();
}

void PostedCalls::post (std::function<void()> call)
{
    {
        const std::lock_guard<std::mutex> lock (pendingMutex);
        pending.push_back (std::move (call));
    }

    triggerAsyncUpdate();
}

void PostedCalls::runNow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    handleUpdateNowIfNeeded();
}

void PostedCalls::dropAll()
{
    cancelPendingUpdate();

    const std::lock_guard<std::mutex> lock (pendingMutex);
    pending.clear();
}

void PostedCalls::handleAsyncUpdate()
{
    // The calls are taken out under the lock and run outside it, in the order they were queued,
    // so that a call may itself queue another without locking itself out.
    std::deque<std::function<void()>> calls;
    {
        const std::lock_guard<std::mutex> lock (pendingMutex);
        calls.swap (pending);
    }

    for (auto& call : calls)
        call();
}
} // namespace ui
