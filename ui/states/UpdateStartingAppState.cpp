#include "ui/states/UpdateStartingAppState.h"

#include "device/DeviceManager.h"
#include "ui/MainComponent.h"
#include "ui/states/FirmwareUpdatingAppState.h"

void UpdateStartingAppState::enter (MainComponent& owner)
{
    qm::DeviceManager::getInstance().stopMonitoring();
    completion = StateCompletion (owner);

    task.start ([this, due = plan]
                {
                    // The last action of the task: the call replaces this state, joining a task
                    // that has returned.
                    completion.post ([due] (MainComponent& component)
                                     { component.setState (std::make_unique<FirmwareUpdatingAppState> (due)); });
                });
}
