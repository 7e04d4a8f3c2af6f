/*
 * Ties a result to the state that asked for it. The constructor stores the window's state token,
 * and the queued call compares that token with the window's current one just before it runs the
 * completion, not when post is called.
 */
#include "ui/states/StateCompletion.h"

#include "ui/WindowController.h"

namespace ui
{
StateCompletion::StateCompletion (WindowController& window)
    : owner (&window), stateToken (window.getStateToken())
{
    JUCE_ASSERT_MESSAGE_THREAD
}

std::function<void()>& StateCompletion::hookBeforeDelivery()
{
    static std::function<void()> hook; // message thread only
    return hook;
}

void StateCompletion::post (std::function<void (WindowController&)> completion) const
{
    // Captures a copy of this object rather than its address: the state holding it may be gone by
    // the time the message loop reaches the call.
    juce::MessageManager::callAsync ([self = *this, completion = std::move (completion)]
                                     {
                                         if (const auto& hook = hookBeforeDelivery())
                                             hook();

                                         if (self.isStillCurrent())
                                             completion (*self.owner.get());
                                     });
}

bool StateCompletion::isStillCurrent() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* window = owner.get();
    return window != nullptr && window->getStateToken() == stateToken;
}
} // namespace ui
