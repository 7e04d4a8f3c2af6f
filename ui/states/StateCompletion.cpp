#include "ui/states/StateCompletion.h"

#include "ui/MainComponent.h"

namespace ui
{
StateCompletion::StateCompletion (MainComponent& component)
    : owner (&component), stateToken (component.getStateToken())
{
}

std::function<void()>& StateCompletion::hookBeforeDelivery()
{
    static std::function<void()> hook; // message thread only
    return hook;
}

void StateCompletion::post (std::function<void (MainComponent&)> completion) const
{
    juce::MessageManager::callAsync ([self = *this, completion = std::move (completion)]
                                     {
                                         if (const auto& hook = hookBeforeDelivery())
                                             hook();

                                         if (self.isStillCurrent())
                                             completion (*self.owner.getComponent());
                                     });
}

bool StateCompletion::isStillCurrent() const
{
    auto* component = owner.getComponent();
    return component != nullptr && component->getStateToken() == stateToken;
}
} // namespace ui
