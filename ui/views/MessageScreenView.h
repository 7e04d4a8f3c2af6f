#pragma once

#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"
#include "ui/lookandfeel/UrlButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The initial, connecting and result screens: a title, the red action button, a description,
    the "Troubleshooting" link and two more link buttons.

    The owner writes the texts of titleLabel, descriptionLabel and actionButton, enables or
    disables actionButton, and listens to the buttons; the view itself reacts to nothing. */
class MessageScreenView : public juce::Component
{
public:
    MessageScreenView();
    ~MessageScreenView() override;

    void resized() override;

    /** Space between the action button's bottom and the first link's top. */
    static constexpr int firstLinkGap = 43;

    /** Distance from one link's top to the next; also each link's height. */
    static constexpr int linkPitch = 50;

    /** The least space kept between the description's text and the action button, and between
        the title's text and a description that had to move up. */
    static constexpr int descriptionGapAboveButton = 12;
    static constexpr int descriptionGapBelowTitle = 6;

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
    void fitDescriptionAboveActionButton();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageScreenView)
};
