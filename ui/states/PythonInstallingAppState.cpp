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

    completion = StateCompletion (owner);

    task.start ([this]
                {
                    const int result = installPython (environment);

                    // The last action of the task.
                    completion.post ([result] (MainComponent& component) { finish (component, result); });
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
