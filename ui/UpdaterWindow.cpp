#include "ui/UpdaterWindow.h"

#include <utility>

namespace ui
{
UpdaterWindow::UpdaterWindow (device::DeviceManager& devices, WindowController::InformationReporter reportInformation,
                              const session::OperationResult& startCheck)
    : window (content, devices, std::move (reportInformation), startCheck)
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
