#include "ui/BluetoothProgressToWindow.h"

#include "ui/MainComponent.h"

void BluetoothProgressToWindow::onProgress (int32_t percent)
{
    bar->report (UpdateProgress::Step::bluetoothDownload, percent / 100.0);

    // The bar's position when the call is delivered: reports from the run's thread may land in
    // between, and a position read earlier could then move the bar back.
    window.post ([progress = bar] (MainComponent& component) { component.getProgressView().setProgress (progress->position()); });
}
