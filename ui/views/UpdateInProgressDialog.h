#pragma once

#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
/** The question asked inside the window when it is closed during an update: it dims the whole
    window and shows a box with "Update in progress", a warning line and two capsule buttons,
    "Keep Updating" (the default: Return and Escape choose it too) and "Close Anyway".

    Drawn with the window's own look rather than as a native dialog, so it matches the screens
    and the window tests can see and click it. It starts hidden; the owner gives it the window's
    bounds and calls ask(). The parts carry component IDs: "title", "message", "keepUpdating" and
    "closeAnyway".
*/
class UpdateInProgressDialog : public juce::Component
{
public:
    UpdateInProgressDialog();
    ~UpdateInProgressDialog() override;

    /** Shows the dialog on top of everything and focuses "Keep Updating". */
    void ask();

    /** Hides the dialog; nothing is chosen. */
    void dismiss();

    /** True from ask() until an answer or dismiss(). */
    bool isAsking() const { return isVisible(); }

    /** What a screen reader says when the question opens: the title and the warning. */
    juce::String announcement() const;

    /** The title, the warning and the two buttons' texts, in this order. */
    juce::StringArray shownTexts() const;

    /** Called (after the dialog has hidden itself) when "Keep Updating" is chosen. */
    std::function<void()> onKeepUpdating;

    /** Called (after the dialog has hidden itself) when "Close Anyway" is chosen. */
    std::function<void()> onCloseAnyway;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** The box, in the dialog's (= the window's) coordinates, for a 375-pixel wide window:
        x 24..351, y 214..454; the buttons are 40 high at y 344 ("Keep Updating") and 394
        ("Close Anyway"), x 48..327. */
    static constexpr int boxMargin = 24;
    static constexpr int boxTop = 214;
    static constexpr int boxHeight = 240;
    static constexpr int buttonInset = 24;
    static constexpr int keepButtonTop = 344;
    static constexpr int closeButtonTop = 394;
    static constexpr int buttonHeight = 40;

private:
    void choose (const std::function<void()>& choice);

    juce::Label titleLabel;
    juce::Label messageLabel;
    juce::TextButton keepUpdatingButton;
    juce::TextButton closeAnywayButton;
    ui::ConnectButtonLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateInProgressDialog)
};
} // namespace ui
