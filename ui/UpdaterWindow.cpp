#include "ui/UpdaterWindow.h"

#include <utility>

namespace ui
{
UpdaterWindow::UpdaterWindow (device::DeviceManager& devices, WindowController::InformationReporter reportInformation,
                              const session::OperationResult& startCheck, juce::File runLogFile)
    : window (content, devices, std::move (reportInformation), startCheck, std::move (runLogFile))
{
    content.setControlListener (&window);
    window.start();
}

UpdaterWindow::~UpdaterWindow()
{
    content.setControlListener (nullptr);
    window.stop();
}
} // namespace ui
