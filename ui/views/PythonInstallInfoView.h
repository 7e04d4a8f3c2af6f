#pragma once

#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Additional Software Required" page that offers to install Python 2 before a firmware
    update, on platforms whose update path needs it. The owner listens to both buttons. */
class PythonInstallInfoView : public juce::Component
{
public:
    PythonInstallInfoView();
    ~PythonInstallInfoView() override;

    void resized() override;

    juce::Label titleLabel;
    juce::Label messageLabel;
    juce::TextButton proceedButton; ///< "Proceed": the updater installs Python
    juce::TextButton cancelButton;  ///< "Cancel"
    lookandfeel::ConnectButtonLookAndFeel connectButtonLookAndFeel;
    juce::StretchableLayoutManager rowLayout;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PythonInstallInfoView)
};
