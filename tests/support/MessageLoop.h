#pragma once

// Running JUCE's message loop from a test that owns the message thread.

#include <juce_events/juce_events.h>

namespace testsupport
{
inline void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop in steps of stepMs until condition holds or timeoutMs pass. */
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, int timeoutMs, int stepMs = 50)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        runMessageLoopFor (stepMs);
    }

    return true;
}
} // namespace testsupport
