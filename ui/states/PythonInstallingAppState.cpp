#include "ui/states/PythonInstallingAppState.h"

#include "ui/MainComponent.h"
#include "ui/states/OrvikMiniFwUpdatingAppState.h"
#include "ui/states/UpdateResultAppState.h"

void PythonInstallingAppState::enter (MainComponent& owner)
{
    owner.post ([&owner] { owner.showPythonProgressScreen(); });

    environment.setProgress = PythonInstallEnvironment::showProgressOn (owner.getProgressView());
    environment.initialProgress = 0.0;
    environment.startTime = owner.getUpdateFlowStartTime();

    task.start ([this, safeOwner = juce::Component::SafePointer<MainComponent> (&owner)]
                {
                    const int result = installPython (environment);

                    // The last action of the task.
                    juce::MessageManager::callAsync ([safeOwner, result]
                                                     {
                                                         if (auto* component = safeOwner.getComponent())
                                                             finish (*component, result);
                                                     });
                });
}

void PythonInstallingAppState::finish (MainComponent& owner, int result)
{
    owner.getProgressView().setProgress (1.0);

    if (result == pythonInstalledCode)
        owner.setState (std::make_unique<OrvikMiniFwUpdatingAppState>());
    else
        owner.setState (std::make_unique<UpdateResultAppState> (ResultKind::Failed, result));
}
