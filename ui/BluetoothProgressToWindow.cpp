#include "ui/BluetoothProgressToWindow.h"

#include "ui/MainComponent.h"

void BluetoothProgressToWindow::onProgress (int32_t percent)
{
    const auto shown = mapBleProgress (percent, combinedUpdate);
    window.post ([shown] (MainComponent& component) { component.getProgressView().setProgress (shown / 100.0); });
}
