#include "ui/views/ConnectedDeviceInfoView.h"

#include "ui/Fonts.h"
#include "ui/views/ViewStyle.h"

#include <algorithm>
#include <utility>

namespace ui
{
namespace
{
const char* const unfinishedUpdateText = "The last update did not finish.\n Update Firmware completes it.";
const char* const anotherAmplifierText = "Another Orvik GO is connected.\n Disconnect it before Update Firmware.";
} // namespace

ConnectedDeviceInfoView::ConnectedDeviceInfoView() : ScreenView ("connectedScreen", Placement::belowPicture)
{
    const std::pair<const char*, const char*> rows[] = { { "Serial Number", "serialNumberRow" },
                                                         { "MCU Firmware Version", "mcuFirmwareRow" },
                                                         { "BT Version", "bluetoothFirmwareRow" } };

    for (const auto& [name, id] : rows)
    {
        auto* row = infoRows.add (std::make_unique<DeviceInfoRow> (name));
        row->setComponentID (id);
        addAndMakeVisible (row);
    }

    ui::style::setUpLabel (unfinishedUpdateNotice, unfinishedUpdateText,
                           ui::mediumFont(), 0xffc8c8c8, juce::Justification::centred);
    unfinishedUpdateNotice.setComponentID ("notice");
    addChildComponent (unfinishedUpdateNotice);

    ui::style::setUpButton (updateButton, "Update Firmware", 0xffe40009, 0xffffffff);
    updateButton.setLookAndFeel (&connectButtonLookAndFeel);
    updateButton.setComponentID ("updateFirmware");
    addAndMakeVisible (updateButton);

    ui::style::setUpButton (cancelButton, "Cancel", 0xff505050, 0xffffffff);
    cancelButton.setLookAndFeel (&connectButtonLookAndFeel);
    cancelButton.setComponentID ("cancelUpdate");
    addAndMakeVisible (cancelButton);

    describe (updateButton, "Update Firmware", "Writes the new firmware to the Orvik GO.");
    describe (cancelButton, "Cancel", "Goes back to the first screen without updating.");

    reportClicks (updateButton, Control::updateFirmware);
    reportClicks (cancelButton, Control::cancelUpdate);

    for (int item = 0; item < 3; ++item)
        rowLayout.setItemLayout (item, 70, 70, 70);

    rowLayout.setItemLayout (3, 0, 40, 40);
    rowLayout.setItemLayout (4, 0, 40, 40);
}

ConnectedDeviceInfoView::~ConnectedDeviceInfoView()
{
    // connectButtonLookAndFeel is declared after the buttons and so destroyed before them; they
    // must let go of it first.
    updateButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void ConnectedDeviceInfoView::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Only the three rows are placed with rowLayout; its last two items just take up slack.
    juce::Component* rows[] = { infoRows[0], infoRows[1], infoRows[2] };
    rowLayout.layOutComponents (rows, 3, 0, 20, w, h / 2, true, true);

    // In a view 480 high, "Update Firmware" starts at y 320 and "Cancel" at 365.
    updateButton.setBounds (40, 2 * h / 3, w - 80, 40);
    cancelButton.setBounds (40, updateButton.getBottom() + 5, w - 80, 40);

    // Between the last row and the buttons.
    const int noticeTop = infoRows[2]->getBottom();
    // Rows and updateButton must have their bounds by now. The clamp matters in low views: at
    // height 300 the third row ends at 230 but the button starts at 200, which gives height 0
    // instead of -30.
    unfinishedUpdateNotice.setBounds (20, noticeTop, w - 40, std::max (0, updateButton.getY() - noticeTop));
}

void ConnectedDeviceInfoView::showAmplifier (const juce::String& serial, const juce::String& mcuText,
                                             const juce::String& bluetoothText, bool lastUpdateUnfinished, bool anotherAmplifierConnected)
{
    infoRows[0]->setValue (serial);
    infoRows[1]->setValue (mcuText);
    infoRows[2]->setValue (bluetoothText);

    // The update would refuse beside another Orvik GO: that comes first.
    unfinishedUpdateNotice.setText (anotherAmplifierConnected ? anotherAmplifierText : unfinishedUpdateText, juce::dontSendNotification);
    unfinishedUpdateNotice.setVisible (lastUpdateUnfinished || anotherAmplifierConnected);
}

juce::StringArray ConnectedDeviceInfoView::shownRows() const
{
    return { infoRows[0]->getValue(), infoRows[1]->getValue(), infoRows[2]->getValue() };
}

juce::String ConnectedDeviceInfoView::shownNotice() const
{
    // The label keeps its text while hidden, so visibility has to decide here.
    return unfinishedUpdateNotice.isVisible() ? unfinishedUpdateNotice.getText() : juce::String();
}

juce::String ConnectedDeviceInfoView::announcement() const
{
    juce::StringArray texts { "Connected" };

    for (auto* row : infoRows)
        texts.add (row->shownName() + ": " + row->getValue().replace ("->", "to"));

    if (isShowingNotice())
        texts.add (shownNotice());

    return spokenText (texts);
}

juce::StringArray ConnectedDeviceInfoView::tracedTexts() const
{
    auto texts = shownRows();
    texts.insert (0, "Connected");

    if (isShowingNotice())
        texts.add (shownNotice());

    return texts;
}
} // namespace ui
