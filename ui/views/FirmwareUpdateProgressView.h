#pragma once

#include "ui/lookandfeel/ProgressBarLookAndFeel.h"
#include "ui/views/ExactProgressBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The progress screen of the firmware update and of the Python installation: a status line
    with the percentage, the striped bar and a hint. */
class FirmwareUpdateProgressView : public juce::Component
{
public:
    FirmwareUpdateProgressView();
    ~FirmwareUpdateProgressView() override;

    /** Sets the fraction done (0.0 to 1.0), writes "Updating Firmware... N%" or, with
        installingPython set, "Installing Python... N%" (N rounded half away from zero), repaints
        the bar in the same frame as the text, and lays the children out again. Message thread only. */
    void setProgress (double fraction);

    void resized() override;

    double progress = 0.0;         ///< the fraction the bar shows
    bool installingPython = false; ///< set by the owner before it shows the view
    juce::Label statusLabel;
    juce::Label hintLabel;
    ExactProgressBar progressBar { progress }; ///< draws progress itself, never a lagging copy
    lookandfeel::ProgressBarLookAndFeel progressBarLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateProgressView)
};
