#include "ui/states/PythonInstallingAppState.h"

#include "ui/MainComponent.h"
#include "ui/states/FirmwareUpdatingAppState.h"
#include "ui/states/UpdateResultAppState.h"

namespace ui
{
void PythonInstallingAppState::enter (MainComponent& owner)
{
    owner.post ([&owner] { owner.showPythonProgressScreen(); });

    environment.setProgress = [safeOwner = juce::Component::SafePointer<MainComponent> (&owner)] (double progress)
    {
        if (auto* component = safeOwner.getComponent())
            component->showProgress (progress);
    };
    environment.initialProgress = 0.0;
    environment.startTime = owner.getUpdateFlowStartTime();

    completion = StateCompletion (owner);

    task.start ([this]
                {
                    const auto result = installPython (environment);

                    // The last action of the task.
                    completion.post ([result] (MainComponent& component) { finish (component, result); });
                });
}

void PythonInstallingAppState::finish (MainComponent& owner, session::ResultCode result)
{
    owner.showProgress (1.0);

    if (result == session::ResultCode::ok)
        owner.setState (std::make_unique<FirmwareUpdatingAppState> (owner.getOfferedPlan()));
    else
        owner.setState (std::make_unique<UpdateResultAppState> (ResultReport::failure (session::codeNumber (result))));
}
} // namespace ui
