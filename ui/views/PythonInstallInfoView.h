#pragma once

#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** The "Additional Software Required" page that offers to install Python 2 before a firmware
    update, on platforms whose update path needs it. The owner listens to both buttons. The parts
    carry component IDs: "title", "message", "proceedPython" and "cancelPython". */
class PythonInstallInfoView : public juce::Component
{
public:
    PythonInstallInfoView();
    ~PythonInstallInfoView() override;

    /** listener hears both buttons; it must outlive the view. */
    void addButtonListener (juce::Button::Listener& listener);

    void resized() override;

private:
    juce::Label titleLabel;
    juce::Label messageLabel;
    juce::TextButton proceedButton; ///< "Proceed": the updater installs Python
    juce::TextButton cancelButton;  ///< "Cancel"
    ui::ConnectButtonLookAndFeel connectButtonLookAndFeel;
    juce::StretchableLayoutManager rowLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PythonInstallInfoView)
};
} // namespace ui
