#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <mutex>

namespace ui
{
/** Calls queued from any thread and run on the message thread, in the order they were queued,
    after the call that queued them has returned.

    The queue's lock is held only to add or take calls, never while one runs, so a call may queue
    another. Destroying the queue drops whatever has not run yet. */
class PostedCalls : private juce::AsyncUpdater
{
public:
    PostedCalls() = default;
    ~PostedCalls() override;

    /** Any thread: queues call for the message thread. */
    void post (std::function<void()> call);

    /** Message thread: runs what is queued now rather than at the next turn of the message loop. */
    void runNow();

    /** Drops every call that has not run yet. */
    void dropAll();

private:
    void handleAsyncUpdate() override;

    std::deque<std::function<void()>> pending;
    std::mutex pendingMutex;

    JUCE_DECLARE_NON_COPYABLE (PostedCalls)
};
} // namespace ui
