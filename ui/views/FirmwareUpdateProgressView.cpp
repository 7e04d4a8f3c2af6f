/*
 * Shows how far a firmware update or a Python installation has come, with a status line, a thin
 * bar and lines for stage and time left. startShowing picks the wording and clears the last run;
 * setProgress and setStage then bring in new values. The fraction is kept in one member that the
 * bar holds by reference, so text and fill come from the same number.
 */
#include "ui/views/FirmwareUpdateProgressView.h"

#include "ui/Fonts.h"
#include "ui/views/ViewStyle.h"

#include <cmath>

namespace ui
{
namespace
{
// The fraction is not clamped, so the caller keeps it within 0 to 1; 0.375 gives 37.5, shown as
// 38%.
juce::String statusText (bool installingPython, double fraction)
{
    // std::lround rounds halves away from zero: 0.005 shows as 1%.
    const auto percent = std::lround (fraction * 100.0);
    return juce::String (installingPython ? "Installing Python... " : "Updating Firmware... ")
           + juce::String (static_cast<juce::int64> (percent)) + "%";
}
} // namespace

FirmwareUpdateProgressView::FirmwareUpdateProgressView() : ScreenView ("progressScreen", Placement::belowPicture)
{
    ui::style::setUpLabel (statusLabel, statusText (false, 0.0), ui::titleFont(), 0xffffffff,
                           juce::Justification::centred);
    statusLabel.setComponentID ("status");
    addAndMakeVisible (statusLabel);

    ui::style::setUpLabel (stageLabel, {}, ui::mediumFont(), 0xffffffff, juce::Justification::centred);
    stageLabel.setComponentID ("stage");
    addAndMakeVisible (stageLabel);

    ui::style::setUpLabel (timeLeftLabel, {}, ui::mediumFont(), 0xffb4b4b4, juce::Justification::centred);
    timeLeftLabel.setComponentID ("timeLeft");
    addAndMakeVisible (timeLeftLabel);

    ui::style::setUpLabel (hintLabel, "Please do not disconnect USB cable from Orvik GO.", ui::mediumFont(),
                           ui::style::hintTextColour, juce::Justification::centred);
    hintLabel.setComponentID ("hint");
    addAndMakeVisible (hintLabel);

    progressBar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff646464));
    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xffe40009));
    progressBar.setLookAndFeel (&progressBarLookAndFeel);
    progressBar.setComponentID ("bar");
    progressBar.setTitle ("Progress");
    addAndMakeVisible (progressBar);
}

FirmwareUpdateProgressView::~FirmwareUpdateProgressView()
{
    // Members are destroyed in reverse order of declaration, so progressBarLookAndFeel goes before
    // progressBar, which must not be left pointing at it.
    progressBar.setLookAndFeel (nullptr);
}

void FirmwareUpdateProgressView::startShowing (Work work)
{
    // Set before setProgress, which builds the status line from this flag.
    installingPython = work == Work::pythonInstallation;
    setStage ({}, {});
    setProgress (0.0);
}

void FirmwareUpdateProgressView::setStage (const juce::String& stage, const juce::String& timeLeft)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stageLabel.setText (stage, juce::dontSendNotification);
    timeLeftLabel.setText (timeLeft, juce::dontSendNotification);
}

// The new fraction is stored before the repaint because the bar reads it only when it paints.
void FirmwareUpdateProgressView::setProgress (double fraction)
{
    JUCE_ASSERT_MESSAGE_THREAD
    progress = fraction;
    statusLabel.setText (statusText (installingPython, fraction), juce::dontSendNotification);

    // Both are marked for the same frame, so the fill never shows an older value than the text.
    progressBar.repaint();
    resized();
}

juce::StringArray FirmwareUpdateProgressView::tracedTexts() const
{
    // Without the percentage, the text stays the same while the progress moves.
    return { installingPython ? "Installing Python" : "Updating" };
}

juce::String FirmwareUpdateProgressView::announcement() const
{
    return spokenText ({ shownStatus(), hintLabel.getText() });
}

void FirmwareUpdateProgressView::resized()
{
    const int w = getWidth();

    // Only the widths depend on the view. The tops follow from the status line, which ends at 80:
    // the bar runs from 120 to 125 and the hint starts at 165.
    statusLabel.setBounds (40, 40, w - 80, 40);
    stageLabel.setBounds (40, statusLabel.getBottom() + 6, w - 80, 24);
    progressBar.setBounds (40, statusLabel.getBottom() + 40, w - 80, 5);
    timeLeftLabel.setBounds (40, progressBar.getBottom() + 8, w - 80, 24);
    hintLabel.setBounds (40, progressBar.getBottom() + 40, w - 80, 40);
}
} // namespace ui
