#pragma once

#include <juce_events/juce_events.h>

#include <type_traits>

namespace device
{
/** Runs function on the message thread and waits for it.

    Runs it directly when the caller already is the message thread (or no message manager
    exists yet, as in a console run before any window). From another thread this needs a
    running message loop that is not itself waiting for the caller.
*/
template <typename Function>
void runOnMessageThread (Function&& function)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        function();
        return;
    }

    using FunctionType = std::remove_reference_t<Function>;

    messageManager->callFunctionOnMessageThread ([] (void* data) -> void*
                                                 {
                                                     (*static_cast<FunctionType*> (data))();
                                                     return nullptr;
                                                 },
                                                 static_cast<void*> (&function));
}
} // namespace device
