#pragma once

#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"
#include "ui/lookandfeel/UrlButtonLookAndFeel.h"
#include "ui/views/ScreenView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ui
{
/** The initial, connecting and result screens: a title, the red action button, a description,
    the "Troubleshooting" link and two more link buttons; on failure screens "Copy Details" and
    "Open Log Folder" side by side in the troubleshooting link's row, on a warning "Go Back" there.

    The owner says what to show; the buttons report their Control. The view's component ID is
    "messageScreen"; its parts carry component IDs: "title", "description", "action", "troubleshooting",
    "productPage", "helpCenter", "copyDetails", "openLogFolder" and "warningGoBack". */
class MessageScreenView : public ScreenView
{
public:
    MessageScreenView();
    ~MessageScreenView() override;

    /** Shows title, description and the action button's text, with the button enabled. */
    void showMessage (const juce::String& title, const juce::String& description, const juce::String& actionText);

    /** Which buttons a message shows in the row below the action button. */
    enum class ExtraButtons
    {
        none,            ///< the row stays empty
        troubleshooting, ///< the "Troubleshooting" link
        support,         ///< "Copy Details" and "Open Log Folder"
        goBack           ///< "Go Back" (a warning that offers to go on or back)
    };

    /** showMessage with extra in the row below the action button. */
    void showMessage (const juce::String& title, const juce::String& description, const juce::String& actionText,
                      ExtraButtons extra);

    /** What the action button does, for a screen reader (its accessible description); empty:
        nothing beyond its text. */
    void setActionDescription (const juce::String& description);
    juce::String actionDescription() const { return actionButton.getDescription(); }

    /** Keeps title and description and shows the action button disabled, with text. */
    void showActionDisabled (const juce::String& text);

    /** Shows or hides the "Troubleshooting" link (the other links keep their places). */
    void showTroubleshootingLink (bool shouldShow);

    juce::String shownTitle() const { return titleLabel.getText(); }
    juce::String shownDescription() const { return descriptionLabel.getText(); }
    juce::String shownActionText() const { return actionButton.getButtonText(); }
    bool isActionEnabled() const { return actionButton.isEnabled(); }
    bool isShowingTroubleshootingLink() const { return troubleshootingButton.isVisible(); }

    /** Shows or hides "Copy Details" and "Open Log Folder" (failure screens). They take the
        troubleshooting link's row, so showing them hides that link. */
    void showSupportButtons (bool shouldShow);
    bool isShowingSupportButtons() const { return copyDetailsButton.isVisible(); }

    /** The three links, which a toast over them must not cut into fragments. */
    std::vector<juce::Component*> links();

    /** Title, description and action text; while the action is disabled (the wait for an
        amplifier) only the action text. */
    juce::StringArray tracedTexts() const override;
    std::vector<juce::Component*> partsTheToastMustNotCut() override { return links(); }

    /** The action button. */
    juce::Button* mainAction() override { return &actionButton; }

    /** A warning's "Go Back", where it shows one. */
    juce::Button* cancelAction() override { return goBackButton.isVisible() ? &goBackButton : nullptr; }

    /** Title and description; while the action is disabled only the action text. */
    juce::String announcement() const override;

    void resized() override;

    /** Space between the action button's bottom and the first link's top. */
    static constexpr int firstLinkGap = 43;

    /** Distance from one link's top to the next; also each link's height. */
    static constexpr int linkPitch = 50;

    /** The least space kept between the description's text and the action button, and between
        the title's text and a description that had to move up. */
    static constexpr int descriptionGapAboveButton = 12;
    static constexpr int descriptionGapBelowTitle = 6;

private:
    void fitDescriptionAboveActionButton();

    juce::Label titleLabel;
    juce::TextButton actionButton;
    juce::Label descriptionLabel;
    juce::TextButton productPageButton;     ///< "Learn more about Orvik GO"
    juce::TextButton helpCenterButton;      ///< "Help Center"
    juce::TextButton troubleshootingButton; ///< "Troubleshooting": opens the troubleshooting page
    juce::TextButton copyDetailsButton;     ///< "Copy Details": the failure's details to the clipboard
    juce::TextButton openLogFolderButton;   ///< "Open Log Folder": the folder of the run logs
    juce::TextButton goBackButton;          ///< "Go Back": leaves a warning without going on
    juce::StretchableLayoutManager rowLayout;
    ui::ConnectButtonLookAndFeel connectButtonLookAndFeel;
    ui::UrlButtonLookAndFeel urlButtonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageScreenView)
};
} // namespace ui
