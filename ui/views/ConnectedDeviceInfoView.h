#pragma once

#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"
#include "ui/views/DeviceInfoRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The connected screen: serial number, MCU firmware version and Bluetooth version rows, a
    notice shown only for an amplifier whose last update did not finish, then the "Update
    Firmware" and "Cancel" buttons. The owner writes the rows' values, shows the notice and
    listens to the buttons. */
class ConnectedDeviceInfoView : public juce::Component
{
public:
    /** Indexes of infoRows. */
    enum Row
    {
        serialNumberRow = 0,
        mcuFirmwareRow = 1,
        bluetoothFirmwareRow = 2
    };

    ConnectedDeviceInfoView();
    ~ConnectedDeviceInfoView() override;

    void resized() override;

    /** Shows or hides unfinishedUpdateNotice. */
    void showUnfinishedUpdateNotice (bool shouldShow);

    juce::OwnedArray<DeviceInfoRow> infoRows; ///< always three rows, in Row order
    juce::Label unfinishedUpdateNotice;            ///< "The last update did not finish. ..."; hidden unless shown
    juce::TextButton updateButton;                 ///< "Update Firmware"
    juce::TextButton cancelButton;                 ///< "Cancel"
    lookandfeel::ConnectButtonLookAndFeel connectButtonLookAndFeel;
    juce::StretchableLayoutManager rowLayout;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectedDeviceInfoView)
};
