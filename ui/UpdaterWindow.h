#pragma once

#include "session/OperationResult.h"
#include "ui/MainComponent.h"
#include "ui/WindowController.h"

namespace device
{
class DeviceManager;
}

namespace ui
{
/** The window's content and its state machine, wired one way: the controller tells the
    component what to show (WindowView), and the component hands every click back to the
    controller (ControlListener). Neither knows the other's class.

    The application puts component() into its window frame. Message thread only.
*/
class UpdaterWindow
{
public:
    /** The window over devices, the application's device manager, which must outlive it; enters
        the first state. runLines, startCheck and runLogFile: see WindowController's
        constructor. */
    explicit UpdaterWindow (device::DeviceManager& devices, update::UpdateRunObserver* runLines = nullptr,
                            const session::OperationResult& startCheck = session::OperationResult::success(),
                            juce::File runLogFile = {});

    /** Stops the controller (waiting for its state's task, which is asked to stop first), then
        the component goes. */
    ~UpdaterWindow();

    MainComponent& component() noexcept { return content; }
    WindowController& controller() noexcept { return window; }

private:
    MainComponent content;
    WindowController window;

    JUCE_DECLARE_NON_COPYABLE (UpdaterWindow)
};
} // namespace ui
