#include "ui/states/PythonInstallingAppState.h"

#include "ui/WindowController.h"
#include "ui/states/FirmwareUpdatingAppState.h"
#include "ui/states/UpdateResultAppState.h"
#include "ui/views/FirmwareUpdateProgressView.h"

namespace ui
{
void PythonInstallingAppState::enter (WindowController& window)
{
    window.view().post ([&screens = window.view()]
                        {
                            screens.show<FirmwareUpdateProgressView> ({ std::nullopt, BadgeKind::none, false },
                                                                      [] (FirmwareUpdateProgressView& progress)
                                                                      { progress.startShowing (FirmwareUpdateProgressView::Work::pythonInstallation); });
                        });

    using SafeProgressView = juce::Component::SafePointer<FirmwareUpdateProgressView>;
    environment.setProgress = [safeView = SafeProgressView (&window.view().screen<FirmwareUpdateProgressView>())] (double progress)
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (auto* view = safeView.getComponent())
            view->setProgress (progress);
    };
    environment.initialProgress = 0.0;
    environment.useAmplifier (window.amplifier());
    environment.startTime = window.getUpdateFlowStartTime();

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

    window.view().screen<FirmwareUpdateProgressView>().setProgress (1.0);

    if (result == session::ResultCode::ok)
        window.setState (std::make_unique<FirmwareUpdatingAppState> (window.getOfferedPlan()));
    else
        window.setState (std::make_unique<UpdateResultAppState> (ResultReport::failure (session::codeNumber (result))));
}
} // namespace ui
