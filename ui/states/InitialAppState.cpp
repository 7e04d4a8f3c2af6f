#include "ui/states/InitialAppState.h"

#include "ui/MainComponent.h"
#include "ui/WindowController.h"
#include "ui/states/ConnectingAppState.h"

namespace ui
{
void InitialAppState::enter (WindowController& window)
{
    auto& amplifier = window.amplifier();
    amplifier.letGo();
    amplifier.startWatching();

    // The callback outlives this state (and possibly the window): it reaches the controller only
    // through a weak reference. It runs on the message thread, from the monitoring timer.
    amplifier.onAmplifiersChanged ([weakWindow = juce::WeakReference<WindowController> (&window)]
                                   {
                                       JUCE_ASSERT_MESSAGE_THREAD

                                       if (auto* current = weakWindow.get())
                                           current->requestState (std::make_unique<ConnectingAppState> (false));
                                   });

    window.view().post ([&view = window.view()] { view.showInitialScreen(); });
}
} // namespace ui
