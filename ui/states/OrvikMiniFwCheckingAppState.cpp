#include "ui/states/OrvikMiniFwCheckingAppState.h"

#include "device/DeviceManager.h"
#include "ui/MainComponent.h"
#include "ui/states/OrvikMiniFwUpdatingAppState.h"

void OrvikMiniFwCheckingAppState::enter (MainComponent& owner)
{
    task.start ([safeOwner = juce::Component::SafePointer<MainComponent> (&owner)]
                {
                    qm::DeviceManager::getInstance().stopMonitoring();

                    // The last action of the task: the call replaces this state, joining a task
                    // that has returned.
                    juce::MessageManager::callAsync ([safeOwner]
                                                     {
                                                         if (auto* component = safeOwner.getComponent())
                                                             component->setState (std::make_unique<OrvikMiniFwUpdatingAppState>());
                                                     });
                });
}
