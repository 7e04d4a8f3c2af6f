/*
 * Sets up a title, an action button, a description and three links, and places them in resized.
 * One rowLayout serves three separate vertical passes there, and its item numbers mean positions
 * in the array handed to each pass, not particular components. These passes leave x and width
 * alone, so every component needs its width before its pass.
 */
#include "ui/views/InitialDeviceInfoView.h"

#include "ui/Fonts.h"
#include "ui/views/ViewStyle.h"

namespace
{
// Gives a link a transparent background and a hand cursor. The button refers to lookAndFeel
// without owning it, so each button set up here must also be in the destructor's detaching loop.
void setUpLinkButton (juce::TextButton& button, const juce::String& text, juce::LookAndFeel& lookAndFeel)
{
    ui::style::setUpButton (button, text, 0x00000000, 0xffc8c8c8);
    button.setSize (button.getWidth(), 40);
    button.setLookAndFeel (&lookAndFeel);
    ui::style::showHandCursor (button);
}
} // namespace

InitialDeviceInfoView::InitialDeviceInfoView()
{
    ui::style::setUpLabel (titleLabel, "Connect to USB,\n then turn on the Orvik GO", ui::titleFont(), 0xffc8c8c8,
                           juce::Justification::centredTop);
    titleLabel.setSize (titleLabel.getWidth(), 80);

    ui::style::setUpButton (actionButton, "OK. Go Next", 0xffe02020, 0xffffffff);
    actionButton.setSize (actionButton.getWidth(), 40);
    actionButton.setLookAndFeel (&connectButtonLookAndFeel);
    ui::style::showHandCursor (actionButton);

    ui::style::setUpLabel (descriptionLabel,
                           "Make sure the Orvik GO is turned off\n before connecting to your computer with a USB cable.",
                           ui::mediumFont(), 0xff787878, juce::Justification::centredTop);
    descriptionLabel.setSize (descriptionLabel.getWidth(), 40);

    setUpLinkButton (productPageButton, "Learn more about Orvik GO", urlButtonLookAndFeel);
    setUpLinkButton (helpCenterButton, "Help Center", urlButtonLookAndFeel);
    setUpLinkButton (troubleshootingButton, "Troubleshooting", urlButtonLookAndFeel);

    // The troubleshooting link's area runs into the "Learn more" link below it; it lies behind
    // the other children so that clicks in the overlap go to "Learn more".
    addAndMakeVisible (troubleshootingButton);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (actionButton);
    addAndMakeVisible (descriptionLabel);
    addAndMakeVisible (productPageButton);
    addAndMakeVisible (helpCenterButton);

    // Sizes are minimum, maximum and preferred. The preferred heights 80, 60 and 40 add up to the
    // 180 that resized passes for the title, description and action button.
    rowLayout.setItemLayout (0, 0, 80, 80);
    rowLayout.setItemLayout (1, 40, 60, 60);
    rowLayout.setItemLayout (2, 40, 40, 40);
}

InitialDeviceInfoView::~InitialDeviceInfoView()
{
    // The look-and-feels are members and go before the buttons; detach them first.
    for (auto* button : { &actionButton, &productPageButton, &helpCenterButton, &troubleshootingButton })
        button->setLookAndFeel (nullptr);
}

void InitialDeviceInfoView::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    titleLabel.setSize (w, 80);
    descriptionLabel.setSize (w, 80);

    actionButton.setSize (w, actionButton.getHeight());
    actionButton.setTopLeftPosition (62, actionButton.getY());
    // Leaves a 62 px margin on both sides: a width of 360 gives a button 236 wide. The height h is
    // provisional, as the row pass below replaces it.
    actionButton.setSize (w - 124, h);

    {
        // A separate manager, because this pass runs horizontally and rowLayout's limits are
        // heights. It gives the title the full width; its y of 0 lasts until the next pass.
        juce::StretchableLayoutManager across;
        across.setItemLayout (0, w, w, w);
        juce::Component* title[] = { &titleLabel };
        across.layOutComponents (title, 1, 0, 0, w, 80, false, true);
    }

    // Title, description and action button stacked from y 38; the heights come from rowLayout.
    juce::Component* rows[] = { &titleLabel, &descriptionLabel, &actionButton };
    // Every item gets its preferred height: title y 38 to 118, description 118 to 178, action
    // button 178 to 218.
    rowLayout.layOutComponents (rows, 3, 0, 38, w, 180, true, false);

    const int linkHeight = helpCenterButton.getHeight();
    troubleshootingButton.setSize (w, linkHeight);
    productPageButton.setSize (w, linkHeight);
    helpCenterButton.setSize (w, linkHeight);

    const int actionBottom = actionButton.getBottom();
    // For a height of 480 and an action button ending at 218, this is 186, enough for all three
    // preferred heights.
    const int linksTotal = h - actionBottom - 76;

    juce::Component* troubleshooting[] = { &troubleshootingButton };
    // As the first item of its own array, the troubleshooting link takes the title's limits, up to
    // 80 high. With the button ending at 218 it starts at y 261, while the links below start at
    // 298, hence the overlap.
    rowLayout.layOutComponents (troubleshooting, 1, 0, actionBottom + 43, w, linksTotal, true, false);

    juce::Component* links[] = { &productPageButton, &helpCenterButton };
    // Here "Learn more" uses item 0 and "Help Center" item 1, so changing the title's or
    // description's limits also resizes these links.
    rowLayout.layOutComponents (links, 2, 0, actionBottom + 80, w, linksTotal, true, false);
}
