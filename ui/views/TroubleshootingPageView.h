#pragma once

#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"
#include "ui/lookandfeel/UrlButtonLookAndFeel.h"
#include "ui/views/ScreenView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ui
{
/** The tips shown on the troubleshooting page, in order. */
inline constexpr std::array<const char*, 5> troubleshootingTips {
    "Make sure to install the ASIO driver first then try again (for Windows User).",
    "Make sure to run the firmware updater with system administrator privilege.",
    "If the computer doesn't recognize your Orvik, try unplugging and replugging the Orvik USB cable.",
    "Try another USB port, then rerun firmware updater.",
    "Try to reinstall the firmware. Click on \"Eject\" button at the end of the procedure and unplug the USB cable."
};

/** The troubleshooting page: a title, the updater's version under it (as its owner says it),
    the bulleted tips, "Go Back & Retry", a hint, the dark "Reinstall in Troubleshooting Mode"
    button in a thin red frame and the "Open Log Folder" link, over the whole window. The three
    buttons report their Control. The view's component ID is "troubleshootingScreen"; its parts
    carry component IDs: "title", "version", "tip0" to "tip4", "hint", "goBack",
    "reinstallFrame", "reinstall" and "openLogFolder". */
class TroubleshootingPageView : public ScreenView
{
public:
    TroubleshootingPageView();
    ~TroubleshootingPageView() override;

    /** The tips as shown, in order. */
    juce::StringArray shownTips() const;

    /** Shows text (the updater's name and version) under the title. */
    void showUpdaterVersion (const juce::String& text);
    juce::String shownUpdaterVersion() const { return versionLabel.getText(); }

    /** "Troubleshooting". */
    juce::StringArray tracedTexts() const override { return { "Troubleshooting" }; }

    /** The page's title. */
    juce::String announcement() const override { return spokenText ({ titleLabel.getText() }); }

    /** "Go Back & Retry", which is also the page's "Back". */
    juce::Button* mainAction() override { return &backButton; }
    juce::Button* cancelAction() override { return &backButton; }

    /** The reinstall button's text: the nearest red to the frame's with a contrast of 4.5:1
        against the button's near-black fill. */
    static constexpr juce::uint32 reinstallTextColour = 0xfff8020b;

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::Label titleLabel;
    juce::Label versionLabel;                ///< "Orvik GO Firmware Updater 1.0.0"
    juce::OwnedArray<juce::Label> tipLabels; ///< one per entry of troubleshootingTips
    juce::Label hintLabel;
    juce::TextButton backButton;      ///< "Go Back & Retry"
    juce::TextButton borderButton;    ///< red capsule one pixel larger behind reinstallButton: its frame
    juce::TextButton reinstallButton; ///< "Reinstall in Troubleshooting Mode"
    juce::TextButton openLogFolderButton; ///< "Open Log Folder": the folder of the run logs
    ui::ConnectButtonLookAndFeel connectButtonLookAndFeel;
    ui::UrlButtonLookAndFeel urlButtonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TroubleshootingPageView)
};
} // namespace ui
