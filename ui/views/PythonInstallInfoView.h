#pragma once

#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"
#include "ui/views/ScreenView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** The "Additional Software Required" page that offers to install Python 2 before a firmware
    update, on platforms whose update path needs it. Both buttons report their Control. The
    view's component ID is "pythonScreen"; its parts carry component IDs: "title", "message", "proceedPython" and "cancelPython". */
class PythonInstallInfoView : public ScreenView
{
public:
    PythonInstallInfoView();
    ~PythonInstallInfoView() override;

    /** The title. */
    juce::StringArray tracedTexts() const override { return { titleLabel.getText() }; }

    /** The title and the message. */
    juce::String announcement() const override { return spokenText ({ titleLabel.getText(), messageLabel.getText() }); }

    /** "Proceed". */
    juce::Button* mainAction() override { return &proceedButton; }

    /** "Cancel". */
    juce::Button* cancelAction() override { return &cancelButton; }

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
