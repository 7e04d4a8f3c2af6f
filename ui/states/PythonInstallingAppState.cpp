/*
 * Runs the Python installation on a background task while the window shows its progress, then
 * moves on to the firmware update or to a failure result. The task reaches the window through
 * posted calls, so the state changes on the message thread.
 */
#include "ui/states/PythonInstallingAppState.h"

#include "ui/MainComponent.h"
#include "ui/WindowController.h"
#include "ui/states/FirmwareUpdatingAppState.h"
#include "ui/states/UpdateResultAppState.h"

namespace ui
{
void PythonInstallingAppState::enter (WindowController& window)
{
    window.view().post ([&view = window.view()] { view.showPythonProgressScreen(); });

    // The safe pointer turns null when the view is deleted, so a late progress call does nothing.
    environment.setProgress = [safeView = juce::Component::SafePointer<MainComponent> (&window.view())] (double progress)
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (auto* component = safeView.getComponent())
            component->showProgress (progress);
    };
    environment.initialProgress = 0.0;
    environment.useAmplifier (window.amplifier());
    environment.startTime = window.getUpdateFlowStartTime();

    // Set before the task starts, because the task posts its result through it.
    completion = StateCompletion (window);

    task.start ([this]
                {
                    const auto result = installPython (environment);

                    // The last action of the task.
                    completion.post ([result] (WindowController& current) { finish (current, result); });
                });
}

void PythonInstallingAppState::finish (WindowController& window, session::ResultCode result)
{
    JUCE_ASSERT_MESSAGE_THREAD

    window.view().showProgress (1.0);

    // Only ok leads on to the firmware run; any other code ends on the result screen with its
    // number.
    if (result == session::ResultCode::ok)
        window.setState (std::make_unique<FirmwareUpdatingAppState> (window.getOfferedPlan()));
    else
        window.setState (std::make_unique<UpdateResultAppState> (ResultReport::failure (session::codeNumber (result))));
}
} // namespace ui
