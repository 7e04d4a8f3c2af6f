#include "ui/Screens.h"

#include "ui/views/ConnectedDeviceInfoView.h"

namespace ui
{
void Screens::showConnectedScreen (const juce::String& serial, const juce::String& mcuText, const juce::String& bluetoothText,
                                   bool lastUpdateUnfinished)
{
    show<ConnectedDeviceInfoView> ({ Picture::amplifier, std::nullopt, troubleshootingMode },
                                   [&] (ConnectedDeviceInfoView& connected)
                                   { connected.showAmplifier (serial, mcuText, bluetoothText, lastUpdateUnfinished); });
}
} // namespace ui
