/*
 * Builds the troubleshooting page once in the constructor, places its parts in resized() and draws
 * the bullets and the separator in paint(). Each entry of troubleshootingTips becomes one label,
 * and both layout and painting loop over these labels, so a longer list pushes everything below it
 * down. paint() takes its positions from the bounds that resized() set last. Clicks leave through
 * reportClicks; the red frame button is not bound to a Control.
 */
#include "ui/views/TroubleshootingPageView.h"

#include "ui/Fonts.h"
#include "ui/views/ViewStyle.h"

namespace ui
{
TroubleshootingPageView::TroubleshootingPageView() : ScreenView ("troubleshootingScreen", Placement::wholePage)
{
    ui::style::setUpLabel (titleLabel, "Firmware Update Troubleshooting", ui::titleFont(), 0xffc8c8c8,
                           juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    ui::style::setUpLabel (versionLabel, {}, ui::mediumFont(), 0xff787878, juce::Justification::centred);
    addAndMakeVisible (versionLabel);

    for (auto* tip : troubleshootingTips)
    {
        // The array owns the label; the pointer is kept only to set it up here.
        auto* label = tipLabels.add (std::make_unique<juce::Label>());
        ui::style::setUpLabel (*label, tip, ui::mediumFont(), 0xffc8c8c8, juce::Justification::topLeft);
        // The label is already in the array, hence the - 1: the first one becomes "tip0".
        label->setComponentID ("tip" + juce::String (tipLabels.size() - 1));
        addAndMakeVisible (label);
    }

    ui::style::setUpLabel (hintLabel,
                           "If all steps above can't fix your issue. You may try to reinstall the firmware in "
                           "Troubleshooting Mode.",
                           ui::mediumFont(), 0xffc8c8c8, juce::Justification::centred);
    addAndMakeVisible (hintLabel);

    backButton.setButtonText ("Go Back & Retry");
    backButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffe4af09));
    backButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff282828));
    backButton.setSize (backButton.getWidth(), 40);
    backButton.setLookAndFeel (&connectButtonLookAndFeel);
    addAndMakeVisible (backButton);

    borderButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffe40009));
    borderButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe40009));
    borderButton.setLookAndFeel (&connectButtonLookAndFeel);
    addAndMakeVisible (borderButton);

    // Added after borderButton, so it lies on top and the red shows only as a 1-pixel frame.
    ui::style::setUpButton (reinstallButton, "Reinstall in Troubleshooting Mode", 0xff111111, reinstallTextColour);
    reinstallButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    // The view has no size yet during construction, so jmax stops the width from becoming -2;
    // resized() sets the real bounds.
    reinstallButton.setSize (juce::jmax (0, getWidth() - 2), 38);
    reinstallButton.setLookAndFeel (&connectButtonLookAndFeel);
    addAndMakeVisible (reinstallButton);

    ui::style::setUpButton (openLogFolderButton, "Open Log Folder", 0x00000000, 0xffc8c8c8);
    openLogFolderButton.setLookAndFeel (&urlButtonLookAndFeel);
    ui::style::showHandCursor (openLogFolderButton);
    addAndMakeVisible (openLogFolderButton);

    titleLabel.setComponentID ("title");
    versionLabel.setComponentID ("version");
    hintLabel.setComponentID ("hint");
    backButton.setComponentID ("goBack");
    borderButton.setComponentID ("reinstallFrame");
    reinstallButton.setComponentID ("reinstall");
    openLogFolderButton.setComponentID ("openLogFolder");

    // The frame is a picture: no focus, nothing for a screen reader.
    borderButton.setWantsKeyboardFocus (false);
    borderButton.setAccessible (false);

    describe (backButton, "Go Back & Retry", "Goes back to the first screen to connect the Orvik GO again.");
    describe (reinstallButton, "Reinstall in Troubleshooting Mode", "Connects to the Orvik GO and writes its firmware again.");

    reportClicks (backButton, Control::goBack);
    reportClicks (reinstallButton, Control::reinstall);
    reportClicks (openLogFolderButton, Control::openLogFolder);
}

TroubleshootingPageView::~TroubleshootingPageView()
{
    // The look-and-feel members are declared after the buttons and so are destroyed before them.
    // The buttons must let go of them here, or they would point at destroyed objects.
    for (auto* button : { &backButton, &borderButton, &reinstallButton, &openLogFolderButton })
        button->setLookAndFeel (nullptr);
}

juce::StringArray TroubleshootingPageView::shownTips() const
{
    // Read back from the labels, not from the constant list, so the result is what the page holds.
    juce::StringArray tips;

    for (auto* tip : tipLabels)
        tips.add (tip->getText());

    return tips;
}

void TroubleshootingPageView::showUpdaterVersion (const juce::String& text)
{
    versionLabel.setText (text, juce::dontSendNotification);
}

void TroubleshootingPageView::resized()
{
    const int w = getWidth();

    titleLabel.setBounds (0, 10, w, 80);
    versionLabel.setBounds (0, titleLabel.getBottom(), w, 20);

    // The title's height of 80 plus 40 gives 120, which is 10 pixels below the version line (y 90
    // to 110).
    int y = titleLabel.getHeight() + 40;

    for (auto* tip : tipLabels)
    {
        // The 16 pixels on the left leave room for the 10-pixel bullet that paint() draws there.
        // Five tips start at y 120, 175, 230, 285 and 340, which leaves y at 395 for the parts
        // below.
        tip->setBounds (16, y, w - 16, 40);
        y += 55;
    }

    backButton.setBounds (0, y + 20, w, 40);
    hintLabel.setBounds (0, y + 100, w, 40);
    borderButton.setBounds (0, y + 150, w, 40);
    // One pixel inside borderButton on each side: with five tips the frame covers y 545 to 585 and
    // this button 546 to 584. Change both lines together, or the frame becomes uneven.
    reinstallButton.setBounds (1, y + 151, w - 2, 38);
    openLogFolderButton.setBounds (0, y + 200, w, 30);
}

void TroubleshootingPageView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff646464));

    // A round bullet beside each tip.
    for (auto* tip : tipLabels)
        g.fillEllipse (0.0f, static_cast<float> (tip->getY() + 10), 10.0f, 10.0f);

    // A separator halfway between "Go Back & Retry" and the hint.
    const auto m = static_cast<float> ((hintLabel.getY() + backButton.getBottom()) / 2);
    // With five tips the back button ends at y 455 and the hint starts at 495, so the line lies at
    // 475.
    g.drawLine (0.0f, m, static_cast<float> (getWidth()), m, 1.0f);
}
} // namespace ui
