/*
 * Puts MainComponent into one state after another and compares what a keyboard or screen-reader
 * user gets with tables of expected texts, clicks and Tab stops. show() fills a screen and hands
 * it to the window, while the fixture's two recorders, attached in SetUp, collect the resulting
 * clicks and announcements. The contrast test instead renders the window with its texts hidden and
 * measures each text colour against the ground behind it. One window serves a whole test, so a
 * close question opened for one step is dismissed before the next screen is shown.
 */
#include "support/MessageLoop.h"
#include "unit/ComponentById.h"
#include "ui/Announcer.h"
#include "ui/MainComponent.h"
#include "ui/ResultScreens.h"
#include "ui/WindowFocusTraverser.h"
#include "ui/views/ConnectedDeviceInfoView.h"
#include "ui/views/FirmwareUpdateProgressView.h"
#include "ui/views/MessageScreenView.h"
#include "ui/views/PythonInstallInfoView.h"
#include "ui/views/TroubleshootingPageView.h"
#include "ui/views/ViewStyle.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The window for keyboard and screen-reader users, on MainComponent alone (no controller): the
// controls' accessible titles, descriptions and roles, the keys, the order of Tab, what is
// announced and the contrast of every text. The real keyboard under the X server:
// tests/e2e/WindowKeyboardEndToEndTest.cpp.

namespace
{
using testsupport::runMessageLoopFor;

// Keeps clicked controls in the order they arrive, so comparing the whole list also catches a
// second or an unexpected click, not just a missing one.
struct RecordingListener : public ui::ControlListener
{
    void clicked (ui::Control control) override { heard.push_back (control); }
    std::vector<ui::Control> heard;
};

// Keeps announcements in order. Tests look at the last entry, because reaching a state may
// announce an earlier step first: Shown::connecting passes through the initial screen before its
// own text.
struct RecordingAnnouncer : public ui::Announcer
{
    void announce (const juce::String& text) override { said.add (text); }
    juce::StringArray said;
};

/** The screens as the window's states fill them, each shown through the WindowView. */
enum class Shown
{
    initial,
    connecting,
    failure,
    connected,
    troubleshooting,
    python,
    progress
};

// Texts are filled in before the screen is shown, because the window speaks them at that moment:
// tests read the announcement as soon as this returns, without running the message loop.
void show (ui::MainComponent& window, Shown shown)
{
    using Extra = ui::MessageScreenView::ExtraButtons;
    // One message view serves the initial, connecting and failure states, so what one of them sets
    // stays there until the next overwrites it.
    auto& message = window.screen<ui::MessageScreenView>();

    switch (shown)
    {
        case Shown::initial:
            message.showMessage ("Connect to USB,\n then turn on the Orvik GO",
                                 "Make sure the Orvik GO is turned off\n before connecting to your computer with a USB cable.",
                                 "OK. Go Next", Extra::troubleshooting);
            message.setActionDescription (ui::actionDescriptionFor (ui::ActionRole::connect));
            window.showScreen (message, { ui::Picture::connectTheAmplifier, ui::BadgeKind::none, false });
            return;

        case Shown::connecting:
            // Connecting is the initial screen with its action disabled, so that screen is put up
            // first. The change is then passed on through screenChanged(), as the view is already
            // showing.
            show (window, Shown::initial);
            message.showActionDisabled ("Connecting...");
            window.screenChanged (message);
            return;

        case Shown::failure:
            message.showMessage ("Error Code: 16", "The new firmware could not be written completely.", "Exit & Try Again", Extra::support);
            message.setActionDescription (ui::actionDescriptionFor (ui::ActionRole::quit));
            window.showScreen (message, { ui::Picture::amplifier, ui::BadgeKind::error, false });
            return;

        case Shown::connected:
        {
            auto& connected = window.screen<ui::ConnectedDeviceInfoView>();
            // The arrow is what the eye sees; the matching row of keyCases expects it to be spoken
            // as "to".
            connected.showAmplifier ("OG26A0000001", "1.12.0.0 -> 1.13.0.189", "1.07", false);
            window.showScreen (connected, { ui::Picture::amplifier, ui::BadgeKind::update, false });
            return;
        }

        // As after the initial screen: no badge.
        case Shown::troubleshooting: window.showScreen (window.screen<ui::TroubleshootingPageView>(), { std::nullopt, ui::BadgeKind::none, false }); return;
        case Shown::python: window.showScreen (window.screen<ui::PythonInstallInfoView>(), { std::nullopt, ui::BadgeKind::none, false }); return;

        case Shown::progress:
        {
            auto& progress = window.screen<ui::FirmwareUpdateProgressView>();
            // The expected announcement already contains "0%", so the view needs its work set
            // before it is shown.
            progress.startShowing (ui::FirmwareUpdateProgressView::Work::firmwareUpdate);
            window.showScreen (progress, {});
            return;
        }
    }
}

/** The window alone, off the desktop, with a listener and an announcer of the test's own. (JUCE
    makes a component's accessibility handler only on a window, which the test's X server without
    a window manager cannot give it here: the handlers take their title and description from
    the component, and a juce::Button's role is AccessibilityRole::button.) */
class AccessibleWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        window.setControlListener (&listener);
        window.setAnnouncer (&announcer);
    }

    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, so the announcer and the listener
        // go before the window. Clearing both pointers here keeps the window from holding
        // addresses of destroyed objects during its own destruction.
        window.setAnnouncer (nullptr);
        window.setControlListener (nullptr);
    }

    // The default type suits tests that need just a component; naming juce::Button or another type
    // gives access to that type's own calls.
    template <typename Child = juce::Component>
    Child& part (const juce::String& id)
    {
        return testsupport::partWithId<Child> (window, id);
    }

    /** The controls Tab goes through, by component ID, in order. */
    std::vector<juce::String> tabOrder()
    {
        // Asks the traverser for its complete list instead of pressing Tab, so no real keyboard
        // focus is needed. A stop without a component ID would appear as an empty string and fail
        // the comparison.
        std::vector<juce::String> ids;
        ui::WindowFocusTraverser traverser (window);

        for (auto* each : traverser.getAllComponents (&window))
            ids.push_back (each->getComponentID());

        return ids;
    }

    /** The controls a key press on the window clicks, once the clicks have been delivered. */
    std::vector<ui::Control> controlsClickedBy (int keyCode)
    {
        // Earlier clicks are dropped first, so the result belongs to this key alone. Reading the
        // list straight after keyPressed() could miss a click that is delivered by a posted
        // message, hence the 30 ms of message loop.
        listener.heard.clear();
        window.keyPressed (juce::KeyPress (keyCode));
        runMessageLoopFor (30);
        return listener.heard;
    }

    ui::MainComponent window;
    RecordingListener listener;
    RecordingAnnouncer announcer;
};

// One button as one state shows it. An ID may occur in several rows: "action" has a different
// title and description on the initial and the failure screen.
struct ControlCase
{
    Shown screen;
    const char* id;
    const char* title;
    const char* description;
};

// The two progress rows name the answers of the close question, which the test has to open before
// it checks them.
const ControlCase controlCases[] = {
    { Shown::initial, "action", "OK. Go Next", "Looks for the Orvik GO on USB and connects to it." },
    { Shown::initial, "troubleshooting", "Troubleshooting", "Shows what to try when the update does not work." },
    { Shown::initial, "productPage", "Learn more about Orvik GO", "Opens the Orvik GO product page in your web browser." },
    { Shown::initial, "helpCenter", "Help Center", "Opens the Orvik help center in your web browser." },
    { Shown::failure, "action", "Exit & Try Again", "Closes the updater." },
    { Shown::failure, "copyDetails", "Copy Details", "Copies a report of this failure for the support team to the clipboard." },
    { Shown::failure, "openLogFolder", "Open Log Folder", "Opens the folder of the updater's logs." },
    { Shown::connected, "updateFirmware", "Update Firmware", "Writes the new firmware to the Orvik GO." },
    { Shown::connected, "cancelUpdate", "Cancel", "Goes back to the first screen without updating." },
    { Shown::troubleshooting, "goBack", "Go Back & Retry", "Goes back to the first screen to connect the Orvik GO again." },
    { Shown::troubleshooting, "reinstall", "Reinstall in Troubleshooting Mode", "Connects to the Orvik GO and writes its firmware again." },
    { Shown::python, "proceedPython", "Proceed", "The updater installs Python 2, then goes on with the firmware update." },
    { Shown::python, "cancelPython", "Cancel", "Does not install Python and ends the update." },
    { Shown::progress, "keepUpdating", "Keep Updating", "Closes this question and lets the update finish." },
    { Shown::progress, "closeAnyway", "Close Anyway",
      "Stops the update at its next safe point and closes the updater; the Orvik GO stays in update mode until the next update." },
};

// What one state owes the keyboard and the screen reader. An empty optional is an expectation too:
// that key must click nothing.
struct KeyCase
{
    Shown screen;
    std::optional<ui::Control> onReturn;
    std::optional<ui::Control> onEscape;
    std::vector<juce::String> tabOrder;
    const char* announcement;
};

// An announcement joins a screen's texts into sentences: the initial title loses its line break
// and gains a full stop before the description. The progress row has no Tab stops because the
// close question is not open there.
const KeyCase keyCases[] = {
    { Shown::initial, ui::Control::action, std::nullopt, { "action", "troubleshooting", "productPage", "helpCenter" },
      "Connect to USB, then turn on the Orvik GO. Make sure the Orvik GO is turned off before connecting to your computer with a USB cable." },
    { Shown::connecting, std::nullopt, std::nullopt, { "troubleshooting", "productPage", "helpCenter" }, "Connecting..." },
    { Shown::failure, ui::Control::action, std::nullopt, { "action", "copyDetails", "openLogFolder", "productPage", "helpCenter" },
      "Error Code: 16. The new firmware could not be written completely." },
    { Shown::connected, ui::Control::updateFirmware, ui::Control::cancelUpdate, { "updateFirmware", "cancelUpdate" },
      "Connected. Serial Number: OG26A0000001. MCU Firmware Version: 1.12.0.0 to 1.13.0.189. BT Version: 1.07." },
    { Shown::troubleshooting, ui::Control::goBack, ui::Control::goBack, { "goBack", "reinstall", "openLogFolder" }, "Firmware Update Troubleshooting." },
    { Shown::python, ui::Control::proceedPython, ui::Control::cancelPython, { "proceedPython", "cancelPython" },
      "Additional Software Required. This updater requires Python 2 to be installed on your Mac in order to proceed with the Orvik "
      "GO firmware update. You may install it manually or click \"Proceed\" and the updater will install it for you." },
    { Shown::progress, std::nullopt, std::nullopt, {}, "Updating Firmware... 0%. Please do not disconnect USB cable from Orvik GO." },
};

// Puts the expected control into the form controlsClickedBy() returns: a list of one, or an empty
// list when the key has no answer.
std::vector<ui::Control> clicks (std::optional<ui::Control> control)
{
    return control.has_value() ? std::vector<ui::Control> { *control } : std::vector<ui::Control> {};
}

//==============================================================================
// Relative luminance and contrast ratio as WCAG 2 defines them.
double relativeLuminance (juce::Colour colour)
{
    // Scales a channel to 0..1 and undoes its sRGB encoding. Levels up to 10 take the straight
    // branch (10 / 255 = 0.039); level 128 gives 0.502 and, through the power, about 0.216.
    const auto linear = [] (juce::uint8 channel)
    {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };

    // The weights add up to 1, so black gives 0, white gives 1, and a grey has the linear value of
    // its one channel level.
    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
}

// The order of the arguments does not matter, since the lighter colour goes on top. Results run
// from 1 for equal colours to 1.05 / 0.05 = 21 for black and white; grey 128 on black gives about
// 0.266 / 0.05 = 5.3.
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a);
    const auto lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

/** The lightest pixel of picture inside area: for light text on a dark ground, the worst place. */
juce::Colour lightestIn (const juce::Image& picture, juce::Rectangle<int> area)
{
    // Black has the lowest luminance, so a lighter pixel replaces it at once. If clipping leaves
    // nothing of the area, black is also the result.
    juce::Colour lightest (0xff000000);
    area = area.getIntersection (picture.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto pixel = picture.getPixelAt (x, y); relativeLuminance (pixel) > relativeLuminance (lightest))
                lightest = pixel;

    return lightest;
}

/** Every showing component of type Part below parent. */
template <typename Part>
void collectShowing (juce::Component& parent, std::vector<Part*>& found)
{
    for (auto* child : parent.getChildren())
    {
        // A hidden child ends the walk on its branch: components below it may still be flagged
        // visible although nothing of them is on screen.
        if (! child->isVisible())
            continue;

        if (auto* part = dynamic_cast<Part*> (child))
            found.push_back (part);

        collectShowing (*child, found);
    }
}

// A text's colour and the colour it must stand out from; where identifies the component and its
// text in a failure message.
struct TextOnGround
{
    juce::String where;
    juce::Colour text, ground;
};

/** Every text the window shows now with what lies under it: a label on what is painted below
    it (all texts hidden), a button's text on its fill, or on what is below a see-through one.
    Disabled buttons are left out: their dimmed text is not meant to be read as active. While
    the close question is open, only its texts are read: it covers the rest. */
std::vector<TextOnGround> textsShown (ui::MainComponent& window)
{
    auto& question = testsupport::partWithId (window, "updateDialog");
    auto& root = question.isVisible() ? question : static_cast<juce::Component&> (window);
    std::vector<juce::Label*> labels;
    std::vector<juce::TextButton*> buttons;
    collectShowing (root, labels);
    collectShowing (root, buttons);

    // The lists are complete before anything is hidden, because collectShowing() skips hidden
    // components. Left visible, the texts would put their own light pixels into the snapshot and
    // be taken for the lightest ground.
    for (auto* each : labels)
        each->setVisible (false);

    for (auto* each : buttons)
        each->setVisible (false);

    const auto ground = window.createComponentSnapshot (window.getLocalBounds(), false);

    // Only visible components were collected, so making all of them visible restores the former
    // state exactly.
    for (auto* each : labels)
        each->setVisible (true);

    for (auto* each : buttons)
        each->setVisible (true);

    std::vector<TextOnGround> texts;

    // The snapshot covers the whole window, so a label's own bounds are converted to window
    // coordinates before its pixels are read.
    for (auto* each : labels)
        if (each->getText().isNotEmpty())
            texts.push_back ({ each->getComponentID() + " \"" + each->getText() + "\"", each->findColour (juce::Label::textColourId),
                               lightestIn (ground, window.getLocalArea (each, each->getLocalBounds())) });

    for (auto* each : buttons)
    {
        if (each->getButtonText().isEmpty() || ! each->isEnabled())
            continue;

        // An opaque fill covers whatever is below, so it is the ground itself. Otherwise the
        // snapshot, taken without the buttons, supplies it.
        const auto fill = each->findColour (juce::TextButton::buttonColourId);
        texts.push_back ({ each->getComponentID() + " \"" + each->getButtonText() + "\"", each->findColour (juce::TextButton::textColourOffId),
                           fill.isOpaque() ? fill : lightestIn (ground, window.getLocalArea (each, each->getLocalBounds())) });
    }

    return texts;
}
} // namespace

TEST_F (AccessibleWindow, EveryButtonIsAnAccessibleButtonWithItsTitleAndWhatItDoes)
{
    for (const auto& each : controlCases)
    {
        SCOPED_TRACE (each.id);
        show (window, each.screen);

        // keepUpdating and closeAnyway belong to the close question, so it has to be open for
        // their rows.
        if (each.screen == Shown::progress)
            window.askBeforeClosing();

        auto& control = part<juce::Button> (each.id); // AccessibilityRole::button
        EXPECT_TRUE (control.isAccessible());
        EXPECT_EQ (control.getTitle(), juce::String (each.title));
        EXPECT_EQ (control.getDescription(), juce::String (each.description));
        EXPECT_TRUE (control.getWantsKeyboardFocus());

        // Runs for rows that opened no question too, so the next row starts without one whatever
        // came before.
        window.dismissCloseQuestion();
    }

    // The progress bar says what it measures; the window itself names the program.
    show (window, Shown::progress);
    EXPECT_EQ (part<juce::ProgressBar> ("bar").getTitle(), "Progress"); // AccessibilityRole::progressBar
    EXPECT_EQ (window.getTitle(), "Orvik GO Firmware Updater");
}

// No screen is shown first: the three parts exist and have these properties as soon as the window
// is built.
TEST_F (AccessibleWindow, ThePicturesAndTheReinstallFrameTakeNoFocusAndSayNothing)
{
    for (const char* id : { "hero", "badge", "reinstallFrame" })
    {
        SCOPED_TRACE (id);
        auto& picture = part (id);
        EXPECT_FALSE (picture.getWantsKeyboardFocus());
        EXPECT_FALSE (picture.isAccessible());
    }
}

// The window has no controller here, so a click is recorded but leads to no other state. That is
// why Return, Escape and Space can be tried one after the other on the same screen.
TEST_F (AccessibleWindow, EachScreenIsAnnouncedAnswersReturnAndEscapeAndTabsInReadingOrder)
{
    for (const auto& each : keyCases)
    {
        SCOPED_TRACE (static_cast<int> (each.screen));
        // Emptied so that the assertion after show() proves that this state spoke, not an earlier
        // one.
        announcer.said.clear();
        show (window, each.screen);

        ASSERT_FALSE (announcer.said.isEmpty());
        EXPECT_EQ (announcer.said[announcer.said.size() - 1], juce::String (each.announcement));
        EXPECT_EQ (tabOrder(), each.tabOrder);
        EXPECT_EQ (controlsClickedBy (juce::KeyPress::returnKey), clicks (each.onReturn));
        EXPECT_EQ (controlsClickedBy (juce::KeyPress::escapeKey), clicks (each.onEscape));
        // Space is sent to the window itself, not to a focused button, so it must not click
        // anything.
        EXPECT_TRUE (controlsClickedBy (juce::KeyPress::spaceKey).empty());
    }
}

TEST_F (AccessibleWindow, TabGoesRoundTheControlsAndFromTheWindowItselfToTheFirstOrLast)
{
    show (window, Shown::failure);
    ui::WindowFocusTraverser traverser (window);
    auto& first = part ("action");
    auto& last = part ("helpCenter");

    EXPECT_EQ (traverser.getNextComponent (&first), &part ("copyDetails"));
    EXPECT_EQ (traverser.getNextComponent (&last), &first);
    EXPECT_EQ (traverser.getPreviousComponent (&first), &last);
    // Starting from the window stands for having no control chosen yet: forwards enters at the
    // first control, backwards at the last.
    EXPECT_EQ (traverser.getNextComponent (&window), &first);
    EXPECT_EQ (traverser.getPreviousComponent (&window), &last);
}

TEST_F (AccessibleWindow, TheCloseQuestionAndTheToastAreAnnouncedAndTheQuestionKeepsItsKeys)
{
    show (window, Shown::progress);
    window.showToast ("Can't detect any Orvik Amp. Please check the USB connection and try again.", 3000);
    EXPECT_EQ (announcer.said[announcer.said.size() - 1], "Can't detect any Orvik Amp. Please check the USB connection and try again.");

    // Both keys must pick the answer that leaves the update running. The key also closes the
    // question, so each round opens it afresh.
    for (const int key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        window.askBeforeClosing();
        EXPECT_EQ (announcer.said[announcer.said.size() - 1],
                   "Update in progress. Closing the updater now can leave the Orvik GO without working firmware.");
        EXPECT_EQ (controlsClickedBy (key), std::vector<ui::Control> { ui::Control::keepUpdating });
        EXPECT_FALSE (window.isAskingBeforeClosing());
    }

    // The two answers are one stop each for Tab while the question is open, and nothing else is.
    window.askBeforeClosing();
    auto& keep = part ("keepUpdating");
    auto& close = part ("closeAnyway");
    // Uses JUCE's plain traverser on the dialog rather than the window's own one; being a focus
    // container is what confines Tab to these two buttons.
    EXPECT_EQ (juce::KeyboardFocusTraverser().getAllComponents (&part ("updateDialog")), (std::vector<juce::Component*> { &keep, &close }));
    EXPECT_TRUE (part ("updateDialog").isKeyboardFocusContainer());
}

// The loop checks each text against its ground and remembers the lightest ground per colour. The
// second part needs those values to show that the two raised greys are no lighter than 4.5:1
// requires.
TEST_F (AccessibleWindow, EveryTextHasAContrastOfAtLeast4point5To1AndTheRaisedGreysAreTheNearestThatDo)
{
    std::map<juce::uint32, double> worstGroundLuminance; // per text colour: the lightest ground it is on

    // Every screen, the toast over a failure screen, and the close question over the progress screen.
    for (int step = 0; step < 7; ++step)
    {
        // Progress stands twice: step 5 shows it plain and step 6 with the close question, which
        // is why the question depends on the step and not on the screen.
        const Shown screens[] = { Shown::initial, Shown::failure, Shown::connected, Shown::troubleshooting, Shown::python, Shown::progress, Shown::progress };
        show (window, screens[step]);

        if (screens[step] == Shown::failure)
            window.showToast ("Details copied to the clipboard.", 3000);

        if (step == 6)
            window.askBeforeClosing();

        for (const auto& each : textsShown (window))
        {
            SCOPED_TRACE (each.where);
            EXPECT_GE (contrastRatio (each.text, each.ground), 4.5)
                << each.text.toDisplayString (false) << " on " << each.ground.toDisplayString (false);

            // A colour seen for the first time starts at 0, the luminance of black, and then keeps
            // its largest ground. For light text that is the ground with the lowest contrast.
            auto& worst = worstGroundLuminance[each.text.getARGB()];
            worst = juce::jmax (worst, relativeLuminance (each.ground));
        }

        window.dismissCloseQuestion();
    }

    // A grey one step darker than each raised one falls below 4.5:1 on its lightest ground.
    for (const auto raised : { ui::style::adviceTextColour, ui::style::hintTextColour })
    {
        SCOPED_TRACE (juce::Colour (raised).toDisplayString (false));
        // The lookup with operator[] would otherwise create a ground of 0 for a colour that no
        // screen showed, and the grey would be judged against black.
        ASSERT_EQ (worstGroundLuminance.count (raised), 1u) << "not shown";
        const auto ground = worstGroundLuminance[raised];
        // Takes the text as the lighter side, unlike contrastRatio(), because the stored ground is
        // already a luminance and no longer a colour.
        const auto ratioOn = [ground] (juce::Colour text) { return (relativeLuminance (text) + 0.05) / (ground + 0.05); };
        const juce::Colour colour (raised);
        EXPECT_GE (ratioOn (colour), 4.5);
        // Repeats one channel three times, which relies on the raised colour being a grey. A level
        // of 160, for example, would be compared with 159.
        const auto darker = static_cast<juce::uint8> (colour.getRed() - 1);
        EXPECT_LT (ratioOn (juce::Colour (darker, darker, darker)), 4.5);
    }
}
