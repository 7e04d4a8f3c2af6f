#include "ui/UpdateProgressToWindow.h"

#include "ui/UpdateStageWords.h"
#include "ui/WindowController.h"
#include "ui/views/FirmwareUpdateProgressView.h"

namespace ui
{
void UpdateProgressToWindow::onProgress (int32_t percent)
{
    reportStep (update::UpdateProgress::Step::bluetoothDownload, percent / 100.0);
}

void UpdateProgressToWindow::reportStep (update::UpdateProgress::Step step, double fraction)
{
    bar->report (step, fraction);

    // The bar's position when the call is delivered: the run's thread and the Bluetooth
    // library's report in turn, and a position read earlier could then move the bar back.
    window.post ([progress = bar] (WindowController& current)
                 {
                     const auto now = progress->snapshot();
                     auto& screen = current.view().screen<FirmwareUpdateProgressView>();
                     screen.setStage (UpdateStageWords::stage (now.stage), UpdateStageWords::timeLeft (now.secondsLeft));
                     screen.setProgress (now.position);
                 });
}
} // namespace ui
