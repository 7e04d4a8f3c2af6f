#pragma once

#include "ui/Announcer.h"
#include "ui/ScreenTrace.h"
#include "ui/WindowView.h"
#include "ui/states/ResultKind.h"
#include "ui/views/Control.h"
#include "ui/views/MessageToast.h"
#include "ui/views/ScreenView.h"
#include "ui/views/UpdateInProgressDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ui
{
/** The content of the main window: owns the screens, the picture, the badge, the banner, the
    toast and the close question, lays them out and shows what it is told (WindowView). It
    decides nothing: every click goes to its ControlListener.

    Every screen is made and registered once, in the constructor's list; the layout follows each
    screen's placement and the trace its tracedTexts, so a new screen needs no code here beyond
    its line in that list. Message thread only.

    The children carry component IDs for tests that look for them: the screens' own
    ("messageScreen", "connectedScreen", "troubleshootingScreen", "progressScreen",
    "pythonScreen"), "hero", "badge", "toast", "troubleshootingBanner" and "updateDialog".

    Keyboard and screen readers: a screen that is shown puts the keyboard focus on its main
    action (ScreenView::mainAction; the window itself holds the focus while there is none);
    Return clicks the focused button, else the main action; Escape clicks the screen's
    cancelAction, if it has one; Tab and Shift+Tab go round the controls in reading order
    (WindowFocusTraverser). The close question answers Return and Escape itself. Every screen
    shown or changed, every toast and the close question are handed to the announcer.
*/
class MainComponent : public juce::Component,
                      public WindowView,
                      private juce::FocusChangeListener
{
public:
    MainComponent();
    ~MainComponent() override;

    /** listener hears every click, the close button's too; null: nobody. It must outlive the
        component or be taken away first. */
    void setControlListener (ControlListener* listener);

    /** The window's close button: handed to the listener as Control::closeWindow. */
    void closeRequested();

    /** True while the "Update in progress" question is open. */
    bool isAskingBeforeClosing() const { return updateDialog->isAsking(); }

    BadgeKind getBadgeKind() const { return badgeKind; }

    /** When set, every screen change and toast is also reported as one line
        ("Screen: <title> | <description> | <button>", "Screen: Connected | <serial> | <MCU> |
        <Bluetooth>", "Screen: Updating", "Toast: <text>"; line breaks written as \n). It starts
        on when the environment variable ORVIK_TRACE_SCREENS is "1"; tests that drive the real
        window read these lines. */
    void setScreenTracing (bool shouldTrace) { trace.setEnabled (shouldTrace); }

    /** replacement hears every announcement from now on instead of the screen reader; null: the
        screen reader again. It must outlive the component or be taken away first. */
    void setAnnouncer (Announcer* replacement) noexcept;

    //==============================================================================
    void showScreen (ScreenView& screen, const ScreenFrame& frame) override;
    void screenChanged (ScreenView& screen) override;
    void showToast (const juce::String& text, int durationMs) override;
    void askBeforeClosing() override;
    void dismissCloseQuestion() override;
    void hideWindow() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

protected:
    ScreenView& screenOfType (const std::type_info& type) override;

private:
    template <typename View>
    void addScreen();

    void tellListener (Control control);
    void showPicture (Picture picture);
    void setBadge (BadgeKind kind);
    ScreenView* visibleScreen() const;
    void focusMainAction();
    void globalFocusChanged (juce::Component* focusedComponent) override;

    std::unique_ptr<juce::ImageButton> heroButton;
    std::unique_ptr<juce::ImageButton> badgeButton;
    juce::Image heroImage;
    std::vector<std::unique_ptr<ScreenView>> screens; ///< the first is shown at the start
    std::unique_ptr<juce::Label> troubleshootingLabel;
    std::unique_ptr<MessageToast> toast;
    std::unique_ptr<UpdateInProgressDialog> updateDialog;
    juce::StretchableLayoutManager verticalLayout;
    juce::StretchableLayoutManager horizontalLayout;
    ScreenTrace trace;
    ControlListener* controlListener = nullptr;
    Announcer screenReader;
    Announcer* announcer = &screenReader;
    BadgeKind badgeKind = BadgeKind::none;

    std::unique_ptr<juce::ColourGradient> background; // made at the first paint, then kept

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace ui
