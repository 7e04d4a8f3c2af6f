#include "ui/states/OrvikMiniFwCheckingAppState.h"

#include "device/DeviceManager.h"
#include "ui/MainComponent.h"
#include "ui/states/OrvikMiniFwUpdatingAppState.h"

void OrvikMiniFwCheckingAppState::enter (MainComponent& owner)
{
    qm::DeviceManager::getInstance().stopMonitoring();
    completion = StateCompletion (owner);

    task.start ([this]
                {
                    // The last action of the task: the call replaces this state, joining a task
                    // that has returned.
                    completion.post ([] (MainComponent& component)
                                     { component.setState (std::make_unique<OrvikMiniFwUpdatingAppState>()); });
                });
}
