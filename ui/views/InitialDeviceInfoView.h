#pragma once

#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"
#include "ui/lookandfeel/UrlButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The initial, connecting and result screens: a title, the red action button, a description,
    the "Troubleshooting" link and two more link buttons.

    The owner writes the texts of titleLabel, descriptionLabel and actionButton, enables or
    disables actionButton, and listens to the buttons; the view itself reacts to nothing. */
class InitialDeviceInfoView : public juce::Component
{
public:
    InitialDeviceInfoView();
    ~InitialDeviceInfoView() override;

    void resized() override;

    juce::Label titleLabel;
    juce::TextButton actionButton;
    juce::Label descriptionLabel;
    juce::TextButton productPageButton;     ///< "Learn more about Orvik GO"
    juce::TextButton helpCenterButton;      ///< "Help Center"
    juce::TextButton troubleshootingButton; ///< "Troubleshooting": opens the troubleshooting page
    juce::StretchableLayoutManager rowLayout;
    lookandfeel::ConnectButtonLookAndFeel connectButtonLookAndFeel;
    lookandfeel::UrlButtonLookAndFeel urlButtonLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InitialDeviceInfoView)
};
