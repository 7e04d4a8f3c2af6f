#include "ui/states/InitialAppState.h"

#include "ui/MainComponent.h"
#include "ui/states/ConnectingAppState.h"

namespace ui
{
void InitialAppState::enter (MainComponent& owner)
{
    auto& amplifier = owner.amplifier();
    amplifier.letGo();
    amplifier.startWatching();

    // The callback outlives this state (and possibly the window): it reaches the component only
    // through a safe pointer. It runs on the message thread, from the monitoring timer.
    amplifier.onAmplifiersChanged ([safeOwner = juce::Component::SafePointer<MainComponent> (&owner)]
                                   {
                                       if (auto* component = safeOwner.getComponent())
                                           component->requestState (std::make_unique<ConnectingAppState> (false));
                                   });

    owner.post ([&owner] { owner.showInitialScreen(); });
}
} // namespace ui
