#include "ui/views/DeviceInfoRow.h"

#include "ui/Fonts.h"
#include "ui/views/ViewStyle.h"

namespace ui
{
DeviceInfoRow::DeviceInfoRow (const juce::String& name)
{
    ui::style::setUpLabel (nameLabel, name, ui::boldFont(), ui::style::adviceTextColour, juce::Justification::centred);
    nameLabel.setSize (nameLabel.getWidth(), 19);
    nameLabel.setComponentID ("name");
    addAndMakeVisible (nameLabel);

    ui::style::setUpLabel (valueLabel, {}, ui::bodyFont(), 0xffc8c8c8, juce::Justification::centred);
    valueLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffc8c8c8));
    valueLabel.setSize (valueLabel.getWidth(), 21);
    valueLabel.setComponentID ("value");
    addAndMakeVisible (valueLabel);
}

void DeviceInfoRow::setValue (const juce::String& value)
{
    valueLabel.setText (value, juce::dontSendNotification);
}

juce::String DeviceInfoRow::getValue() const
{
    return valueLabel.getText();
}

void DeviceInfoRow::resized()
{
    const int w = getWidth();
    nameLabel.setBounds (0, 0, w, 19);
    valueLabel.setBounds (0, nameLabel.getBottom() + 5, w, 25);
}

void DeviceInfoRow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x80424242));
    // The value label spans y 24 to 49, which puts the line at y 63, inside the 70 px row
    // ConnectedDeviceInfoView lays out.
    g.fillRect (21, valueLabel.getBottom() + 14, getWidth() - 42, 1);
}
} // namespace ui
