/*
 * Asks whether the updater should install Python 2, with a title, an explanation and two buttons.
 * The view starts no installation itself: the constructor ties each button to a Control value, by
 * which its clicks are reported. rowLayout stacks the two labels, while the buttons are placed
 * directly from the view's height.
 */
#include "ui/views/PythonInstallInfoView.h"

#include "ui/Fonts.h"
#include "ui/views/ViewStyle.h"

namespace ui
{
PythonInstallInfoView::PythonInstallInfoView() : ScreenView ("pythonScreen", Placement::belowPicture)
{
    ui::style::setUpLabel (titleLabel, "Additional Software Required", ui::titleFont(), 0xffc8c8c8,
                           juce::Justification::centredTop);
    titleLabel.setSize (titleLabel.getWidth(), 80);
    addAndMakeVisible (titleLabel);

    ui::style::setUpLabel (messageLabel,
                           "This updater requires Python 2 to be installed on your Mac in order to proceed with the "
                           "Orvik GO firmware update. You may install it manually or click \"Proceed\" and the "
                           "updater will install it for you.",
                           ui::mediumFont(), ui::style::adviceTextColour, juce::Justification::centredTop);
    addAndMakeVisible (messageLabel);

    ui::style::setUpButton (proceedButton, "Proceed", 0xffe40009, 0xffffffff);
    proceedButton.setLookAndFeel (&connectButtonLookAndFeel);
    addAndMakeVisible (proceedButton);

    ui::style::setUpButton (cancelButton, "Cancel", 0xff505050, 0xffffffff);
    cancelButton.setLookAndFeel (&connectButtonLookAndFeel);
    addAndMakeVisible (cancelButton);

    titleLabel.setComponentID ("title");
    messageLabel.setComponentID ("message");
    proceedButton.setComponentID ("proceedPython");
    cancelButton.setComponentID ("cancelPython");

    describe (proceedButton, "Proceed", "The updater installs Python 2, then goes on with the firmware update.");
    describe (cancelButton, "Cancel", "Does not install Python and ends the update.");

    reportClicks (proceedButton, Control::proceedPython);
    reportClicks (cancelButton, Control::cancelPython);

    // The sizes are minimum, maximum and preferred; three equal values pin a row, here to 70
    // pixels.
    rowLayout.setItemLayout (0, 70, 70, 70);
    rowLayout.setItemLayout (1, 70, 70, 70);
    rowLayout.setItemLayout (2, 0, 40, 40);
    rowLayout.setItemLayout (3, 0, 40, 40);
}

PythonInstallInfoView::~PythonInstallInfoView()
{
    // Both buttons point at connectButtonLookAndFeel, so they let go of it before it is destroyed.
    proceedButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void PythonInstallInfoView::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // The title takes y 38 to 108 and the message starts right below it.
    juce::Component* rows[] = { &titleLabel, &messageLabel };
    rowLayout.layOutComponents (rows, 2, 0, 38, w, h / 3, true, true);

    // Multiplying before dividing loses less to rounding: a height of 500 gives 333, where 2 *
    // (500 / 3) would give 332. Cancel then starts at 378.
    proceedButton.setBounds (40, 2 * h / 3, w - 80, 40);
    cancelButton.setBounds (40, proceedButton.getBottom() + 5, w - 80, 40);
}
} // namespace ui
