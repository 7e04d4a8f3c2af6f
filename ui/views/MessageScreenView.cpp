#include "ui/views/MessageScreenView.h"

#include "ui/Fonts.h"
#include "ui/views/ViewStyle.h"

#include <cmath>

namespace ui
{
namespace
{
void setUpLinkButton (juce::TextButton& button, const juce::String& text, const juce::String& description,
                      juce::LookAndFeel& lookAndFeel)
{
    ui::style::setUpButton (button, text, 0x00000000, 0xffc8c8c8);
    button.setTitle (text);
    button.setDescription (description);
    button.setSize (button.getWidth(), 40);
    button.setLookAndFeel (&lookAndFeel);
    ui::style::showHandCursor (button);
}

/** The height a label's text takes when it wraps at the given width, drawn as the label draws
    it: line by line in the label's font, inside the label's border. */
int wrappedTextHeight (const juce::Label& label, int width)
{
    constexpr int roomyLineCount = 8;
    const auto font = label.getFont();
    const auto border = label.getBorderSize();

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, label.getText(), 0.0f, 0.0f, static_cast<float> (width - border.getLeftAndRight()),
                          font.getHeight() * roomyLineCount, label.getJustificationType(), roomyLineCount,
                          label.getMinimumHorizontalScale());

    return static_cast<int> (std::ceil (glyphs.getBoundingBox (0, -1, true).getHeight())) + border.getTopAndBottom();
}
} // namespace

MessageScreenView::MessageScreenView() : ScreenView ("messageScreen", Placement::belowPicture)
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
                           ui::mediumFont(), ui::style::adviceTextColour, juce::Justification::centredTop);
    descriptionLabel.setSize (descriptionLabel.getWidth(), 40);

    describe (actionButton, actionButton.getButtonText());

    setUpLinkButton (productPageButton, "Learn more about Orvik GO", "Opens the Orvik GO product page in your web browser.",
                     urlButtonLookAndFeel);
    setUpLinkButton (helpCenterButton, "Help Center", "Opens the Orvik help center in your web browser.", urlButtonLookAndFeel);
    setUpLinkButton (troubleshootingButton, "Troubleshooting", "Shows what to try when the update does not work.",
                     urlButtonLookAndFeel);
    setUpLinkButton (copyDetailsButton, "Copy Details", "Copies a report of this failure for the support team to the clipboard.",
                     urlButtonLookAndFeel);
    setUpLinkButton (openLogFolderButton, "Open Log Folder", "Opens the folder of the updater's logs.", urlButtonLookAndFeel);
    setUpLinkButton (goBackButton, "Go Back", "Leaves the warning without updating and returns to the connected amplifier.",
                     urlButtonLookAndFeel);

    // The links lie one below the other without overlapping (see resized); the troubleshooting
    // link is added first all the same, behind everything else.
    addAndMakeVisible (troubleshootingButton);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (actionButton);
    addAndMakeVisible (descriptionLabel);
    addAndMakeVisible (productPageButton);
    addAndMakeVisible (helpCenterButton);
    addChildComponent (copyDetailsButton);
    addChildComponent (openLogFolderButton);
    addChildComponent (goBackButton);

    titleLabel.setComponentID ("title");
    descriptionLabel.setComponentID ("description");
    actionButton.setComponentID ("action");
    troubleshootingButton.setComponentID ("troubleshooting");
    productPageButton.setComponentID ("productPage");
    helpCenterButton.setComponentID ("helpCenter");
    copyDetailsButton.setComponentID ("copyDetails");
    openLogFolderButton.setComponentID ("openLogFolder");
    goBackButton.setComponentID ("warningGoBack");

    reportClicks (actionButton, Control::action);
    reportClicks (productPageButton, Control::productPage);
    reportClicks (helpCenterButton, Control::helpCenter);
    reportClicks (troubleshootingButton, Control::troubleshooting);
    reportClicks (copyDetailsButton, Control::copyDetails);
    reportClicks (openLogFolderButton, Control::openLogFolder);
    reportClicks (goBackButton, Control::goBack);

    rowLayout.setItemLayout (0, 0, 80, 80);
    rowLayout.setItemLayout (1, 40, 60, 60);
    rowLayout.setItemLayout (2, 40, 40, 40);
}

MessageScreenView::~MessageScreenView()
{
    // The look-and-feels are members and go before the buttons; detach them first.
    for (auto* button : { &actionButton, &productPageButton, &helpCenterButton, &troubleshootingButton, &copyDetailsButton,
                          &openLogFolderButton, &goBackButton })
        button->setLookAndFeel (nullptr);
}

void MessageScreenView::showMessage (const juce::String& title, const juce::String& description, const juce::String& actionText)
{
    actionButton.setEnabled (true);
    titleLabel.setText (title, juce::dontSendNotification);
    descriptionLabel.setText (description, juce::dontSendNotification);
    actionButton.setButtonText (actionText);
    actionButton.setTitle (actionText.trim());
}

void MessageScreenView::showMessage (const juce::String& title, const juce::String& description, const juce::String& actionText,
                                     ExtraButtons extra)
{
    showTroubleshootingLink (extra == ExtraButtons::troubleshooting);
    showSupportButtons (extra == ExtraButtons::support);
    goBackButton.setVisible (extra == ExtraButtons::goBack);
    showMessage (title, description, actionText);
}

void MessageScreenView::setActionDescription (const juce::String& description)
{
    actionButton.setDescription (description);
}

void MessageScreenView::showActionDisabled (const juce::String& text)
{
    actionButton.setButtonText (text);
    actionButton.setTitle (text.trim());
    actionButton.setDescription ({});
    actionButton.setEnabled (false);
}

void MessageScreenView::showTroubleshootingLink (bool shouldShow)
{
    troubleshootingButton.setVisible (shouldShow);
}

void MessageScreenView::showSupportButtons (bool shouldShow)
{
    if (shouldShow)
        troubleshootingButton.setVisible (false);

    copyDetailsButton.setVisible (shouldShow);
    openLogFolderButton.setVisible (shouldShow);
}

std::vector<juce::Component*> MessageScreenView::links()
{
    return { &troubleshootingButton, &productPageButton, &helpCenterButton };
}

juce::StringArray MessageScreenView::tracedTexts() const
{
    if (! isActionEnabled())
        return { shownActionText() };

    return { shownTitle(), shownDescription(), shownActionText() };
}

juce::String MessageScreenView::announcement() const
{
    if (! isActionEnabled())
        return spokenText ({ shownActionText() });

    return spokenText ({ shownTitle(), shownDescription() });
}

void MessageScreenView::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    titleLabel.setSize (w, 80);
    descriptionLabel.setSize (w, 80);

    actionButton.setSize (w, actionButton.getHeight());
    actionButton.setTopLeftPosition (62, actionButton.getY());
    actionButton.setSize (w - 124, h);

    {
        juce::StretchableLayoutManager across;
        across.setItemLayout (0, w, w, w);
        juce::Component* title[] = { &titleLabel };
        across.layOutComponents (title, 1, 0, 0, w, 80, false, true);
    }

    // Title, description and action button stacked from y 38; the heights come from rowLayout.
    juce::Component* rows[] = { &titleLabel, &descriptionLabel, &actionButton };
    rowLayout.layOutComponents (rows, 3, 0, 38, w, 180, true, false);

    fitDescriptionAboveActionButton();

    // "Troubleshooting", "Learn more about Orvik GO" and "Help Center" follow each other at one
    // pitch, each as high as the pitch, so every underline runs along the bottom of its own link
    // and half a pitch away from the next link's text. The places stay the same when the
    // troubleshooting link is hidden (result screens).
    int y = actionButton.getBottom() + firstLinkGap;

    for (auto* link : { &troubleshootingButton, &productPageButton, &helpCenterButton })
    {
        link->setBounds (0, y, w, linkPitch);
        y += linkPitch;
    }

    // The failure screens' two support buttons share the troubleshooting link's row, half each.
    const auto supportRow = troubleshootingButton.getBounds();
    copyDetailsButton.setBounds (supportRow.withWidth (w / 2));
    openLogFolderButton.setBounds (supportRow.withTrimmedLeft (w / 2));
    goBackButton.setBounds (supportRow);
}

void MessageScreenView::fitDescriptionAboveActionButton()
{
    // Up to three lines fit the description's row above the action button with room to spare.
    // Longer advice (the generic failure text wraps to four lines) would run into the button:
    // such a description moves up into the room under the title instead, and the button stays.
    const int w = descriptionLabel.getWidth();
    const int needed = wrappedTextHeight (descriptionLabel, w);
    const int lowestBottom = actionButton.getY() - descriptionGapAboveButton;

    if (descriptionLabel.getY() + needed <= lowestBottom)
        return;

    const int titleTextBottom = titleLabel.getY() + wrappedTextHeight (titleLabel, titleLabel.getWidth());
    const int top = juce::jmax (titleTextBottom + descriptionGapBelowTitle, lowestBottom - needed);

    // Never reach under the button, whose top edge would then stop taking clicks.
    const int bottom = juce::jmin (top + needed, actionButton.getY());
    descriptionLabel.setBounds (0, top, w, bottom - top);
}
} // namespace ui
