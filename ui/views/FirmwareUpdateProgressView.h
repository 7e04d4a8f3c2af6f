#pragma once

#include "ui/lookandfeel/ProgressBarLookAndFeel.h"
#include "ui/views/ExactProgressBar.h"
#include "ui/views/ScreenView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** The progress screen of the firmware update and of the Python installation: a status line
    with the percentage ("status"), the stage the update is in ("stage"), the striped bar
    ("bar"), the time left ("timeLeft") and a hint ("hint"). The view's component ID is
    "progressScreen". */
class FirmwareUpdateProgressView : public ScreenView
{
public:
    FirmwareUpdateProgressView();
    ~FirmwareUpdateProgressView() override;

    /** What the screen shows the progress of. */
    enum class Work
    {
        firmwareUpdate,    ///< "Updating Firmware... N%"
        pythonInstallation ///< "Installing Python... N%"
    };

    /** Shows the progress of work, at 0 %, with no stage and no time left. */
    void startShowing (Work work);

    /** Sets the fraction done (0.0 to 1.0), writes "Updating Firmware... N%" or "Installing
        Python... N%" (N rounded half away from zero), repaints the bar in the same frame as the
        text, and lays the children out again. Message thread only. */
    void setProgress (double fraction);

    /** Names the stage (e.g. "Writing the firmware") and the time left (e.g. "About 2 minutes
        left"; empty: none shown). Message thread only. */
    void setStage (const juce::String& stage, const juce::String& timeLeft);

    /** The stage line and the time-left line as shown. */
    juce::String shownStage() const { return stageLabel.getText(); }
    juce::String shownTimeLeft() const { return timeLeftLabel.getText(); }

    /** The fraction the bar shows. */
    double progressShown() const { return progress; }

    /** The status line, e.g. "Updating Firmware... 40%". */
    juce::String shownStatus() const { return statusLabel.getText(); }

    /** "Updating" or "Installing Python". */
    juce::StringArray tracedTexts() const override;

    /** The status line and the hint not to disconnect the cable. */
    juce::String announcement() const override;

    void resized() override;

private:
    double progress = 0.0;
    bool installingPython = false;
    juce::Label statusLabel;
    juce::Label stageLabel;
    juce::Label timeLeftLabel;
    juce::Label hintLabel;
    ExactProgressBar progressBar { progress }; ///< draws progress itself, never a lagging copy
    ui::ProgressBarLookAndFeel progressBarLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateProgressView)
};
} // namespace ui
