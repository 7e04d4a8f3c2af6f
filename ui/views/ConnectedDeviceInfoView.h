#pragma once

#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"
#include "ui/views/DeviceInfoRow.h"
#include "ui/views/ScreenView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** The connected screen: serial number, MCU firmware version and Bluetooth version rows, a
    notice shown only for an amplifier whose last update did not finish or beside another Orvik
    GO, then the "Update
    Firmware" and "Cancel" buttons. The owner says what to show; the buttons report their
    Control. The view's component ID is "connectedScreen"; its parts carry component IDs: "serialNumberRow", "mcuFirmwareRow", "bluetoothFirmwareRow",
    "notice", "updateFirmware" and "cancelUpdate". */
class ConnectedDeviceInfoView : public ScreenView
{
public:
    ConnectedDeviceInfoView();
    ~ConnectedDeviceInfoView() override;

    /** Writes the three rows (the firmware texts mark what needs updating with "->") and shows
        the notice that another Orvik GO must be disconnected first when anotherAmplifierConnected,
        else the notice that the amplifier's last update did not finish when lastUpdateUnfinished. */
    void showAmplifier (const juce::String& serial, const juce::String& mcuText, const juce::String& bluetoothText,
                        bool lastUpdateUnfinished, bool anotherAmplifierConnected = false);

    /** The values of the serial number, MCU firmware and Bluetooth firmware rows, in this order. */
    juce::StringArray shownRows() const;

    /** The notice (another Orvik GO, or an unfinished update) while it shows, else empty. */
    juce::String shownNotice() const;
    bool isShowingNotice() const { return unfinishedUpdateNotice.isVisible(); }

    /** "Connected", the three rows and, while it shows, the notice. */
    juce::StringArray tracedTexts() const override;

    /** "Connected", each row's name with its value ("->" read as "to") and the notice. */
    juce::String announcement() const override;

    /** "Update Firmware". */
    juce::Button* mainAction() override { return &updateButton; }

    /** "Cancel". */
    juce::Button* cancelAction() override { return &cancelButton; }

    void resized() override;

private:
    juce::OwnedArray<DeviceInfoRow> infoRows; ///< serial number, MCU firmware, Bluetooth firmware
    juce::Label unfinishedUpdateNotice;            ///< "The last update did not finish. ..." or "Another Orvik GO ..."; hidden unless shown
    juce::TextButton updateButton;                 ///< "Update Firmware"
    juce::TextButton cancelButton;                 ///< "Cancel"
    ui::ConnectButtonLookAndFeel connectButtonLookAndFeel;
    juce::StretchableLayoutManager rowLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectedDeviceInfoView)
};
} // namespace ui
