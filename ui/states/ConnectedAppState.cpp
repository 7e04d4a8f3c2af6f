#include "ui/states/ConnectedAppState.h"

#include "ui/DeviceIdentification.h"
#include "ui/MainComponent.h"

void ConnectedAppState::enter (MainComponent& owner)
{
    owner.markUpdateFlowStart();

    // Posted rather than run here: the identification may replace this very state.
    juce::MessageManager::callAsync ([safeOwner = juce::Component::SafePointer<MainComponent> (&owner)]
                                     {
                                         if (auto* component = safeOwner.getComponent())
                                             identifyDevice (*component);
                                     });
}
