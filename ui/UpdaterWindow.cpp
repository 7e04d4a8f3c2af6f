/*
 * Joins the window's component to its controller for as long as both live, so that clicks have a
 * listener before the first state is entered.
 */
#include "ui/UpdaterWindow.h"

#include <utility>

namespace ui
{
UpdaterWindow::UpdaterWindow (device::DeviceManager& devices, update::UpdateRunObserver* runLines,
                              const session::OperationResult& startCheck, juce::File runLogFile)
    : window (content, devices, runLines, startCheck, std::move (runLogFile))
{
    content.setControlListener (&window);
    window.start();
}

UpdaterWindow::~UpdaterWindow()
{
    // Unhooked before stop() destroys the state that clicks are passed to.
    content.setControlListener (nullptr);
    window.stop();
}
} // namespace ui
