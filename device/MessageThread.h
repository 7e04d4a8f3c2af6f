#pragma once

#include <juce_events/juce_events.h>

#include <type_traits>

namespace device
{
/** True on the message thread, and anywhere while no message manager exists (a console run
    before any window, a test without one): where runOnMessageThread runs its function at once.
    The port work that must run on the message thread asserts this. */
inline bool onMessageThreadOrWithoutOne()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

/** Runs function on the message thread and waits for it.

    Runs it directly when the caller already is the message thread (or no message manager
    exists yet, as in a console run before any window). From another thread this needs a
    running message loop that is not itself waiting for the caller.
*/
template <typename Function>
void runOnMessageThread (Function&& function)
{
    if (onMessageThreadOrWithoutOne())
    {
        function();
        return;
    }

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    using FunctionType = std::remove_reference_t<Function>;

    messageManager->callFunctionOnMessageThread ([] (void* data) -> void*
                                                 {
                                                     (*static_cast<FunctionType*> (data))();
                                                     return nullptr;
                                                 },
                                                 static_cast<void*> (&function));
}
} // namespace device
