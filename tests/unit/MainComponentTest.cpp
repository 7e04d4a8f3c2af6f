/*
 * Drives the updater's window through its states and checks what it shows and what it asks for:
 * texts, badge, toast, layout, clipboard, opened pages and quit requests. A test typically sets a
 * state or presses a button, runs the message loop until the posted work is done, and then reads
 * the views. The fixture's recordings add up over a test, so steps that are checked separately
 * clear them in between. Connecting and updating run their real tasks with no amplifier present,
 * which is why they end in a toast or in code 8. Two tests do without the fixture: one reads
 * result screens as plain data, the other listens to a bare MainComponent.
 */
#include "ui/FailureDetails.h"
#include "ui/IdentificationToScreen.h"
#include "ui/MainComponent.h"
#include "ui/ResultScreens.h"
#include "ui/WebAddresses.h"
#include "ui/states/ConnectingAppState.h"
#include "ui/states/InitialAppState.h"
#include "ui/states/PythonOfferAppState.h"
#include "ui/states/UpdateResultAppState.h"
#include "ui/views/FirmwareUpdateProgressView.h"
#include "ui/views/TroubleshootingPageView.h"
#include "unit/EveryResultCode.h"
#include "unit/MainComponentFixture.h"
#include "update/DeviceIdentification.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>
#include <vector>

// The window's screens and buttons, on MainComponent off the desktop (see MainComponentFixture.h).

namespace
{
using namespace windowunit;

// Adds helpers to the fixture, which builds a new window for each test, so no screen, toast or
// recording carries over from one test to the next.
class MainComponentTest : public MainComponentFixture
{
protected:
    /** The toast lies inside the window, centred across it. */
    void expectToastCentredInside()
    {
        EXPECT_TRUE (component->getLocalBounds().contains (toast().getBounds())) << toast().getBounds().toString();
        // Compares the left margin with the right one to the pixel. A toast from x 40 to 335 in a
        // window 375 wide would leave 40 on both sides.
        EXPECT_EQ (toast().getX(), component->getWidth() - toast().getRight()) << "not centred";
    }

    // Puts a result on the screen without an update run behind it. The message loop then runs for
    // 50 ms so that the views have changed before the caller reads them.
    void showResult (const ui::ResultReport& result)
    {
        window().setState (std::make_unique<ui::UpdateResultAppState> (result));
        runMessageLoopFor (50);
    }
};

// The expected texts are written out here instead of being taken from the ui code, so a change of
// wording has to be made in both places. They are compared whole: line breaks and the blanks after
// them count.
constexpr const char* genericFailureText =
    "Something went wrong during the update process, please disconnect the USB cable, then long press the power button "
    "for 10s to force shut down Orvik GO. Then reboot the Orvik GO and updater to try again.";
constexpr const char* pythonFailureText =
    "Python installation can not be completed, please try again.\n The installation of Orvik Firmware will be aborted.";
constexpr const char* afterUpdateText = "Orvik GO turns off automatically when\n everything is done.";
constexpr const char* notChangedText = "The Orvik GO was not changed.\n Check the USB cable and run the updater again.";
// The second half of a description, joined to a first sentence for codes 13, 16, 19, 20 and 21. It
// starts with a blank because the sentence before it ends in a line break, and the other two-line
// texts are indented in the same way.
constexpr const char* runAgainText = " Keep the Orvik GO connected and run the updater again\n to complete the update.";
constexpr const char* bluetoothModuleText =
    "The Bluetooth module of the Orvik GO reported this error.\n Please disconnect the USB cable, long press the power button\n "
    "for 10s, then reboot the Orvik GO and updater to try again.";

// A result and the screen expected for it. The description is a std::string, unlike the title and
// the button, because some rows join two pieces and the joined text needs an owner that outlives
// the table's initialisation.
struct ResultCase
{
    ui::ResultReport result;
    const char* title;
    std::string description;
    ui::BadgeKind badge;
    const char* button;
};

// Titles mostly follow the pattern "Error Code: n", but -4 and -30 have wording of their own. The
// numbers 18 and -4 occur both as our failure and as a module failure, with different titles and
// advice. The blanks around the first " Download " are part of the expected text.
const ResultCase resultCases[] = {
    { ui::ResultReport::updated(), "Firmware Updated", afterUpdateText, ui::BadgeKind::ok, "Done" },
    { ui::ResultReport::upToDate(), "You're Up-to-Date", afterUpdateText, ui::BadgeKind::ok, "Done" },
    { ui::ResultReport::failure (-15), "Error Code: -15", "Orvik Firmware installation timeout, please try again.\n", ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (-14), "Error Code: -14", pythonFailureText, ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (-13), "Error Code: -13", pythonFailureText, ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (-11), "Error Code: -11",
      "Python installation timeout, please try again.\n The installation of Orvik Firmware will be aborted.", ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (-10), "Error Code: -10", "The installation was cancelled by user.\n", ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (-4), "Bluetooth Firmware\nUpdate Incomplete",
      "Please reopen the updater and\n follow the process again to complete Bluetooth updating.\nIf you still see this message, "
      "please visit our help center and\n contact our support team for detailed instructions.",
      ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (8), "Error Code: 8", notChangedText, ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (14), "Error Code: 14", notChangedText, ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (-7), "Error Code: -7", genericFailureText, ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (-20), "Error Code: -20",
      "The Orvik GO could not be identified; nothing was changed.\n Check the USB cable, turn the Orvik GO on and try again.",
      ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (15), "Error Code: 15",
      "The firmware inside this updater is damaged; the Orvik GO\n was not changed. Please download the updater again\n or contact "
      "our support team.",
      ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (-21), "Error Code: -21",
      "The updater cannot read its Bluetooth firmware file\n (ble_firmware.fw); nothing was changed. Please install\n the updater "
      "again and start it from its own folder.",
      ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (13), "Error Code: 13", (std::string ("The Orvik GO did not come back in update mode.\n") + runAgainText),
      ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (16), "Error Code: 16",
      (std::string ("The new firmware could not be written completely.\n") + runAgainText), ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (18), "Error Code: 18",
      "Another device answered in place of the Orvik GO.\n Disconnect other MIDI devices and try again.", ui::BadgeKind::error,
      "Exit & Try Again" },
    { ui::ResultReport::failure (19), "Error Code: 19",
      (std::string ("The Orvik GO did not come back during the update.\n") + runAgainText), ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (20), "Error Code: 20",
      (std::string ("The Orvik GO did not start its new firmware.\n") + runAgainText), ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::failure (-30), "Updater Already Open",
      "Another Orvik GO Updater is already using\n the Orvik GO. Close it, then open\n this updater again.", ui::BadgeKind::error,
      "Exit & Try Again" },
    { ui::ResultReport::failure (21), "Error Code: 21",
      (std::string ("The Orvik GO does not report the new firmware version.\n") + runAgainText), ui::BadgeKind::error,
      "Exit & Try Again" },
    // The Bluetooth module's own codes: never the advice of our code with the same number.
    { ui::ResultReport::moduleFailure (18), "Bluetooth Error Code: 18", bluetoothModuleText, ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::moduleFailure (-4), "Bluetooth Error Code: -4", bluetoothModuleText, ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::moduleFailure (42), "Bluetooth Error Code: 42", bluetoothModuleText, ui::BadgeKind::error, "Exit & Try Again" },
    { ui::ResultReport::wrongDevice (1), "Wrong Device",
      "This updater is for Orvik GO only, \nplease download the Orvik 40 Firmware Updater", ui::BadgeKind::error, " Download " },
    { ui::ResultReport::wrongDevice (2), "Wrong Device",
      "This updater is for Orvik GO only, \nplease download the Orvik MINI Firmware Updater.", ui::BadgeKind::error, "Download" },
};
} // namespace

// Pins the layout and texts that a click at fixed window coordinates relies on. With integer
// division the point checked at the end is x 62 + 125 = 187, y 400 + 20 = 420. Moving the button
// away from there breaks this test before it breaks a test that clicks blindly.
TEST_F (MainComponentTest, StartsOnTheInitialScreenWithTheActionButtonWhereTheWindowTestClicksIt)
{
    EXPECT_EQ (component->getWidth(), 375);
    EXPECT_EQ (component->getHeight(), 667);
    EXPECT_EQ (messageScreen().shownTitle(), "Connect to USB,\n then turn on the Orvik GO");
    EXPECT_EQ (messageScreen().shownDescription(),
               "Make sure the Orvik GO is turned off\n before connecting to your computer with a USB cable.");
    EXPECT_EQ (messageScreen().shownActionText(), "OK. Go Next");
    EXPECT_TRUE (messageScreen().isActionEnabled());
    EXPECT_TRUE (messageScreen().isVisible());
    EXPECT_FALSE (part ("connectedScreen").isVisible());
    EXPECT_FALSE (part ("troubleshootingScreen").isVisible());
    EXPECT_FALSE (part ("progressScreen").isVisible());
    EXPECT_FALSE (part ("pythonScreen").isVisible());
    EXPECT_FALSE (part ("badge").isVisible());
    EXPECT_FALSE (part ("troubleshootingBanner").isVisible());
    EXPECT_TRUE (messageScreen().isShowingTroubleshootingLink());
    // The initial screen watches for devices. Connecting switches this off, as a later test
    // checks.
    EXPECT_TRUE (manager().isMonitoring());

    // The hero picture keeps 75-pixel margins from y 40; the view fills the width below it.
    EXPECT_EQ (part ("hero").getX(), 75);
    EXPECT_EQ (part ("hero").getY(), 40);
    // The window's 375 less two margins of 75.
    EXPECT_EQ (part ("hero").getWidth(), 225);
    EXPECT_EQ (messageScreen().getY(), part ("hero").getBottom());
    EXPECT_EQ (messageScreen().getWidth(), 375);

    // The window test clicks the action button's centre here.
    EXPECT_TRUE (clickAt ({ 62 + 251 / 2, 400 + 40 / 2 }, "action"));
}

// The results follow one another in the same window, so a badge, button text or link left behind
// by one case would make the next one fail.
TEST_F (MainComponentTest, ResultScreensShowTheirTitleDescriptionBadgeAndButton)
{
    for (const auto& expected : resultCases)
    {
        SCOPED_TRACE (expected.title);
        showResult (expected.result);

        EXPECT_EQ (messageScreen().shownTitle(), expected.title);
        EXPECT_EQ (messageScreen().shownDescription(), juce::String (expected.description));
        EXPECT_EQ (messageScreen().shownActionText(), expected.button);
        EXPECT_TRUE (messageScreen().isActionEnabled());
        EXPECT_EQ (component->getBadgeKind(), expected.badge);
        EXPECT_TRUE (part ("badge").isVisible());
        EXPECT_TRUE (messageScreen().isVisible());
        EXPECT_FALSE (part ("connectedScreen").isVisible());
        EXPECT_FALSE (part ("troubleshootingBanner").isVisible());
        EXPECT_FALSE (messageScreen().isShowingTroubleshootingLink());
        // The support buttons depend on the kind of the result, not on the badge: the wrong-device
        // screens carry the error badge as well.
        EXPECT_EQ (messageScreen().isShowingSupportButtons(), expected.result.kind() == ui::ResultKind::failed); // a code is shown

        // The badge sits over the picture's lower right corner.
        EXPECT_EQ (part ("badge").getX(), part ("hero").getRight() - 60);
        EXPECT_EQ (part ("badge").getY(), part ("hero").getBottom() - 50);
    }
}

// Works on the screen descriptions alone, without a window. The advice for module code 42 is the
// yardstick: a module failure with one of our own numbers must give that same text, whatever our
// code of that number advises.
TEST (ResultScreens, AModuleCodeNeverGetsTheAdviceOfOurCodeWithTheSameNumber)
{
    const auto moduleAdvice = ui::resultScreenFor (ui::ResultReport::moduleFailure (42)).description;
    EXPECT_EQ (moduleAdvice, bluetoothModuleText);

    // Walks the shared list of codes, so a code added to that list is checked here without a
    // change to this test.
    for (const auto code : testcodes::everyResultCode)
    {
        const auto number = session::codeNumber (code);
        SCOPED_TRACE (number);

        if (number == 0)
            continue; // the module's 0 is its success, never a failure

        const auto ours = ui::resultScreenFor (ui::ResultReport::failure (number));
        const auto modules = ui::resultScreenFor (ui::ResultReport::moduleFailure (number));

        // The two reports share a number, so the number cannot tell them apart; the report itself
        // has to remember whose code it is.
        EXPECT_TRUE (ui::ResultReport::moduleFailure (number).isModuleCode());
        EXPECT_FALSE (ui::ResultReport::failure (number).isModuleCode());
        EXPECT_EQ (modules.title, "Bluetooth Error Code: " + juce::String (number));
        EXPECT_EQ (modules.description, moduleAdvice);
        EXPECT_NE (modules.title, ours.title);
        EXPECT_NE (modules.description, ours.description);
        EXPECT_EQ (modules.role, ui::ActionRole::quit);
    }
}

TEST_F (MainComponentTest, FailureScreensOfferTheDetailsAndTheLogFolderInsideTheWindowClearOfTheToast)
{
    EXPECT_FALSE (messageScreen().isShowingSupportButtons());

    showResult (ui::ResultReport::failure (16));
    // Four seconds keep the toast on screen while the positions are measured. With a short toast
    // the overlap check below might look at one that has already gone.
    component->showToast ("Firmware updating failed!", 4000);
    runMessageLoopFor (50);

    for (auto* support : { &button ("copyDetails"), &button ("openLogFolder") })
    {
        SCOPED_TRACE (support->getButtonText());
        ASSERT_TRUE (support->isVisible());
        // A component's bounds are relative to its parent. The buttons sit inside a view, so their
        // area is converted to window coordinates before it is compared with the window and the
        // toast.
        const auto area = component->getLocalArea (support, support->getLocalBounds());
        EXPECT_TRUE (component->getLocalBounds().contains (area)) << area.toString();
        EXPECT_FALSE (area.intersects (toast().getBounds()));
        // The support buttons have to start at or below the lower edge of the action button, so
        // the two cannot overlap.
        EXPECT_GE (area.getY(), component->getLocalArea (&button ("action"), button ("action").getLocalBounds()).getBottom());
    }

    // Back on the initial screen (a new window run) they are gone again.
    window().setState (std::make_unique<ui::InitialAppState>());
    runMessageLoopFor (50);
    EXPECT_FALSE (messageScreen().isShowingSupportButtons());
    EXPECT_TRUE (messageScreen().isShowingTroubleshootingLink());
}

// Looks at rendered pixels, because the name plate is part of the picture and has no component
// whose bounds could be compared. The badge's area is noted first, then the picture is drawn
// without the badge and its red pixels are sorted into those inside that area and those outside.
TEST_F (MainComponentTest, TheStatusBadgeLeavesTheNamePlateOfTheAmplifierFree)
{
    showResult (ui::ResultReport::failure (16));
    auto& badge = part ("badge");
    ASSERT_TRUE (badge.isVisible());
    const auto badgeArea = badge.getBounds();

    // The picture alone, without the badge over it: its red name plate must lie elsewhere.
    badge.setVisible (false);
    // The snapshot covers the whole window from its origin, so pixel coordinates in the image
    // match the bounds of the picture and the badge.
    const auto image = component->createComponentSnapshot (component->getLocalBounds(), false);
    badge.setVisible (true);

    // Red above 160 with green and blue below 64. A pixel of 200, 30, 30 counts as plate; white
    // does not, since its green and blue are too high.
    const auto plateRed = [] (juce::Colour c) { return c.getRed() > 0xa0 && c.getGreen() < 0x40 && c.getBlue() < 0x40; };
    int underBadge = 0, elsewhere = 0;
    const auto hero = part ("hero").getBounds();

    for (int y = hero.getY(); y < hero.getBottom(); ++y)
        for (int x = hero.getX(); x < hero.getRight(); ++x)
            if (plateRed (image.getPixelAt (x, y)))
                ++(badgeArea.contains (x, y) ? underBadge : elsewhere);

    EXPECT_EQ (underBadge, 0);
    // Without this lower limit a picture with no red in it would pass the check above.
    EXPECT_GT (elsewhere, 150); // the plate is there, only not under the badge
}

// The toast is drawn over links that may reach beyond its box, so text could stick out above or
// below it. The test checks this twice, by the links' alpha and by the pixels next to the box, and
// then checks that the links come back.
TEST_F (MainComponentTest, TheToastNeverLeavesFragmentsOfTheLinksAroundIt)
{
    // On the initial screen and on a failure screen (its links lie at the same places).
    for (const bool failure : { false, true })
    {
        SCOPED_TRACE (failure ? "failure screen" : "initial screen");
        if (failure)
            showResult (ui::ResultReport::failure (16));

        // The timing matters: the toast lasts 400 ms, the checks start after 250 ms while it is
        // up, and 500 ms more put the loop well past its end.
        component->showToast ("Firmware updating failed!", 400);
        runMessageLoopFor (250); // faded in
        const auto& shownToast = toast();
        ASSERT_TRUE (shownToast.isVisible());

        // A link that the current screen does not show is skipped, as its alpha says nothing
        // there. The troubleshooting link, for example, is absent on failure screens.
        for (auto* link : { &button ("troubleshooting"), &button ("productPage"), &button ("helpCenter") })
        {
            if (! link->isVisible())
                continue;

            const auto area = component->getLocalArea (link, link->getLocalBounds());
            // A link touched by the toast becomes fully transparent but stays visible as a
            // component, so isVisible() cannot be used to check this. Links clear of the toast
            // keep full alpha.
            EXPECT_FLOAT_EQ (link->getAlpha(), area.intersects (shownToast.getBounds()) ? 0.0f : 1.0f) << link->getButtonText();
        }

        // No light text pixel in the 15 rows just above and just below the box.
        const auto image = component->createComponentSnapshot (component->getLocalBounds(), false);
        // The first band ends on the row just above the box. The second starts at getBottom(),
        // which is already the first row below it.
        for (const int top : { shownToast.getY() - 15, shownToast.getBottom() })
            for (int y = top; y < top + 15; ++y)
                for (int x = shownToast.getX(); x < shownToast.getRight(); ++x)
                    ASSERT_LT (image.getPixelAt (x, y).getRed(), 0x80) << "link text at " << x << ", " << y;

        runMessageLoopFor (500); // the toast is gone: every link is back
        ASSERT_FALSE (shownToast.isVisible());
        for (auto* link : { &button ("troubleshooting"), &button ("productPage"), &button ("helpCenter") })
            EXPECT_FLOAT_EQ (link->getAlpha(), 1.0f) << link->getButtonText();
    }
}

// Clicks the same button on different result screens. The fixture's quit handler just counts, so
// the window survives a quit request and the loop can go on to the next case.
TEST_F (MainComponentTest, TheActionButtonActsOnTheRoleItsScreenGaveIt)
{
    struct ClickCase
    {
        ui::ResultReport result;
        const char* text;
        const char* openedPage; // null: none
        int quits;
    };

    const ClickCase cases[] = {
        { ui::ResultReport::updated(), "Done", nullptr, 1 },
        { ui::ResultReport::upToDate(), "Done", nullptr, 1 },
        { ui::ResultReport::failure (16), "Exit & Try Again", nullptr, 1 },
        { ui::ResultReport::wrongDevice (1), " Download ", ui::web::orvik40UpdaterPage, 0 },
        { ui::ResultReport::wrongDevice (2), "Download", ui::web::miniUpdaterPage, 0 },
    };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + expected.text + "\"");
        showResult (expected.result);
        // Cleared after the screen is shown and before the click, so what is counted comes from
        // the click alone.
        openedPages.clear();
        quitRequests = 0;

        EXPECT_EQ (messageScreen().shownActionText(), expected.text);
        click ("action");

        EXPECT_EQ (quitRequests, expected.quits);

        if (expected.openedPage != nullptr)
            EXPECT_EQ (openedPages, std::vector<juce::String> { expected.openedPage });
        else
            EXPECT_TRUE (openedPages.empty());

        // None of these leaves the screen.
        EXPECT_EQ (messageScreen().shownActionText(), expected.text);
    }
}

TEST_F (MainComponentTest, TheActionButtonsTextDoesNotDecideWhatAClickDoes)
{
    // A screen that opens a page keeps doing so whatever its button reads.
    showResult (ui::ResultReport::wrongDevice (2));
    // Changes the text on the button itself, behind the view's back. The screen's role is
    // untouched, so a click that looked at the text would quit here instead of opening the page.
    button ("action").setButtonText ("Done");
    click ("action");
    EXPECT_EQ (openedPages, std::vector<juce::String> { ui::web::miniUpdaterPage });
    EXPECT_EQ (quitRequests, 0);

    // And a quitting screen does not open pages because of a text that looks like a link.
    openedPages.clear();
    showResult (ui::ResultReport::failure (16));
    // The text has to be replaced after showResult, since showing a result sets the button's text
    // anew.
    button ("action").setButtonText (" Download ");
    click ("action");
    EXPECT_TRUE (openedPages.empty());
    EXPECT_EQ (quitRequests, 1);
}

// Pairs each listed component ID with the control its button has to report. press() calls the
// click handler directly, so buttons on screens that are hidden at the moment are reached too.
TEST (MainComponentClicks, EveryButtonReachesTheListenerAsItsControlAndNothingElseHappens)
{
    // Keeps what it hears in order and with repeats, so a button that reported twice would fail
    // the comparison with a single entry.
    struct RecordingListener : public ui::ControlListener
    {
        void clicked (ui::Control control) override { heard.push_back (control); }
        std::vector<ui::Control> heard;
    };

    const std::pair<const char*, ui::Control> buttons[] = {
        { "action", ui::Control::action },
        { "productPage", ui::Control::productPage },
        { "helpCenter", ui::Control::helpCenter },
        { "troubleshooting", ui::Control::troubleshooting },
        { "copyDetails", ui::Control::copyDetails },
        { "openLogFolder", ui::Control::openLogFolder },
        { "updateFirmware", ui::Control::updateFirmware },
        { "cancelUpdate", ui::Control::cancelUpdate },
        { "goBack", ui::Control::goBack },
        { "reinstall", ui::Control::reinstall },
        { "proceedPython", ui::Control::proceedPython },
        { "cancelPython", ui::Control::cancelPython },
        { "keepUpdating", ui::Control::keepUpdating },
        { "closeAnyway", ui::Control::closeAnyway },
    };

    // The component alone, with no controller: it only reports.
    ui::MainComponent window;
    RecordingListener listener;
    window.setControlListener (&listener);
    const auto shownBefore = window.createComponentSnapshot (window.getLocalBounds(), false);

    for (const auto& [id, control] : buttons)
    {
        SCOPED_TRACE (id);
        listener.heard.clear();
        press (testsupport::partWithId<juce::Button> (window, id));
        EXPECT_EQ (listener.heard, std::vector<ui::Control> { control });
    }

    listener.heard.clear();
    // Closing the window has no button in the table, but it reaches the listener by the same
    // route.
    window.closeRequested();
    EXPECT_EQ (listener.heard, std::vector<ui::Control> { ui::Control::closeWindow });

    // No click changed what the window shows.
    const auto shownAfter = window.createComponentSnapshot (window.getLocalBounds(), false);
    // Samples every seventh pixel in both directions to keep the comparison quick. In a window of
    // 375 by 667 that is 54 by 96 points, 5184 in place of about 250000.
    for (int y = 0; y < shownBefore.getHeight(); y += 7)
        for (int x = 0; x < shownBefore.getWidth(); x += 7)
            ASSERT_EQ (shownAfter.getPixelAt (x, y), shownBefore.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (MainComponentTest, CopyDetailsPutsTheShownFailuresReportOnTheClipboardAndSaysSo)
{
    // Known text goes in first. If the button copied nothing, "before" would still be there and
    // the check below would fail, whatever an earlier test had left on the clipboard.
    juce::SystemClipboard::copyTextToClipboard ("before");
    showResult (ui::ResultReport::failure (16));
    click ("copyDetails");

    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    // Checks just the start of the report, up to the line break, so that code 16 cannot be
    // confused with a longer number.
    EXPECT_TRUE (copied.startsWith ("Orvik GO Firmware Updater: Error Code 16\n")) << copied;
    EXPECT_TRUE (toast().isVisible());
    EXPECT_EQ (toast().shownText(), "Details copied to the clipboard.");
    EXPECT_EQ (quitRequests, 0);
    EXPECT_TRUE (openedPages.empty());
}

TEST_F (MainComponentTest, LinkButtonsOpenTheirPages)
{
    click ("productPage");
    click ("helpCenter");

    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma between the braces. The comparison also fixes the order of the two
    // pages.
    EXPECT_EQ (openedPages, (std::vector<juce::String> { ui::web::productPage, ui::web::supportRequestForm }));
}

// The page takes the place of the picture as well as of the message screen, so both have to
// disappear and both have to come back.
TEST_F (MainComponentTest, TroubleshootingPageReplacesThePictureAndGoesBack)
{
    EXPECT_EQ (button ("troubleshooting").getButtonText(), "Troubleshooting");
    click ("troubleshooting");

    auto& page = part ("troubleshootingScreen");
    EXPECT_TRUE (page.isVisible());
    EXPECT_FALSE (messageScreen().isVisible());
    EXPECT_FALSE (part ("hero").isVisible());
    EXPECT_TRUE (component->getLocalBounds().contains (page.getBounds())) << page.getBounds().toString();
    EXPECT_EQ (page.getX(), component->getWidth() - page.getRight()) << "not centred";

    click ("goBack");
    EXPECT_FALSE (page.isVisible());
    EXPECT_TRUE (messageScreen().isVisible());
    EXPECT_TRUE (part ("hero").isVisible());
    EXPECT_EQ (messageScreen().shownActionText(), "OK. Go Next");
}

TEST_F (MainComponentTest, TheTroubleshootingPageShowsTheUpdatersVersionAndOpensTheLogFolderAsTheFailureScreensDo)
{
    component->setScreenTracing (true);
    // Called for its side effect: it empties the recorded lines, so that the exact comparison
    // below sees what the click caused and nothing from start-up.
    takeReportedLines(); // only what follows
    click ("troubleshooting");
    auto& page = part<ui::TroubleshootingPageView> ("troubleshootingScreen");
    ASSERT_TRUE (page.isVisible());
    EXPECT_EQ (page.shownUpdaterVersion(), juce::String ("Orvik GO Firmware Updater ") + JUCE_APPLICATION_VERSION_STRING);
    // An exact comparison: one line for the page change, without the version that the page shows.
    EXPECT_EQ (takeReportedLines(), "Screen: Troubleshooting\n"); // the trace line stays as it was

    // Each screen's "Open Log Folder" goes through the state to the window's opener, and the screen stays.
    const struct
    {
        const char* screen;
        // A function and not a ready component, so that the failure screen is set up when its turn
        // comes. The troubleshooting case has to stay first, because it relies on the page opened
        // above still being shown.
        std::function<juce::Component&()> show;
    } cases[] = {
        { "troubleshooting page", [&]() -> juce::Component& { return page; } },
        { "failure screen", [&]() -> juce::Component& { showResult (ui::ResultReport::failure (16)); return messageScreen(); } },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.screen);
        auto& screen = each.show();
        logFolderOpenings = 0;
        // Looks for the button inside the given screen. Both screens own a button with this ID, so
        // a search through the whole window could find the other one.
        click (testsupport::partWithId<juce::Button> (screen, "openLogFolder"));

        EXPECT_EQ (logFolderOpenings, 1);
        EXPECT_TRUE (screen.isVisible());
        EXPECT_TRUE (openedPages.empty());
        EXPECT_EQ (quitRequests, 0);
    }
}

TEST_F (MainComponentTest, ConnectingWithoutAnAmplifierShowsTheToastAndReturns)
{
    // press() and not click(): click() would run the message loop for 50 ms, and the attempt could
    // be over before the connecting screen is checked.
    press (button ("action"));
    window().view().runPostedJobs(); // the connecting screen, before the task can report

    EXPECT_EQ (messageScreen().shownActionText(), "Connecting...");
    EXPECT_FALSE (messageScreen().isActionEnabled());
    // Watching for devices pauses during the attempt and has to be on again once it has failed,
    // which the last line of the test checks.
    EXPECT_FALSE (manager().isMonitoring());

    // Returns as soon as the button reads as before; the 10 seconds are an upper limit for a slow
    // machine, not a fixed wait.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return messageScreen().shownActionText() == "OK. Go Next"; }, 10000));

    EXPECT_TRUE (messageScreen().isActionEnabled());
    EXPECT_TRUE (toast().isVisible());
    EXPECT_EQ (toast().shownText(), "Can't detect any Orvik Amp. Please check the USB connection and try again.");
    expectToastCentredInside();
    EXPECT_TRUE (manager().isMonitoring());
}

// No amplifier found, but an amplifier input could not be opened: another program holds it.
TEST_F (MainComponentTest, ConnectingWhileAnotherProgramHoldsTheInputSaysToCloseIt)
{
    // Calls the end of the connecting step directly with this outcome, so no second program has to
    // hold a port during the test.
    ui::ConnectingAppState::finish (window(), 0, false, true);
    runMessageLoopFor (50);

    EXPECT_TRUE (toast().isVisible());
    EXPECT_EQ (toast().shownText(), "The Orvik GO is in use by another program. Close the other music program and try again.");
}

TEST_F (MainComponentTest, ReinstallFromTroubleshootingKeepsThePageAndReturnsToIt)
{
    click ("troubleshooting");
    press (button ("reinstall"));
    window().view().runPostedJobs();

    // The page stays while connecting; without an amplifier it comes back with the toast.
    EXPECT_TRUE (part ("troubleshootingScreen").isVisible());
    // The page is visible throughout, so its visibility cannot tell when the attempt is over. The
    // wait therefore looks for an idle state together with the toast.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! window().getState().isBusy() && toast().isVisible(); }, 10000));
    runMessageLoopFor (50);

    EXPECT_TRUE (part ("troubleshootingScreen").isVisible());
    EXPECT_FALSE (part ("troubleshootingBanner").isVisible());
}

// Checks which measures are fixed and which follow the window: the picture's position stays, while
// its width and the message screen's width grow. At 500 wide the picture gets 500 - 2 * 75 = 350.
TEST_F (MainComponentTest, AResizedWindowKeepsPictureMarginsAndTheToastPosition)
{
    component->setSize (500, 800);

    EXPECT_EQ (part ("hero").getX(), 75);
    EXPECT_EQ (part ("hero").getY(), 40);
    EXPECT_EQ (part ("hero").getWidth(), 350);
    expectToastCentredInside();
    EXPECT_EQ (toast().getY(), 550);
    EXPECT_EQ (messageScreen().getWidth(), 500);
}

TEST_F (MainComponentTest, UpdateFirmwareShowsTheProgressScreenAndEndsOnTheSessionsCodeWithTheFailureToast)
{
    // The MCU row is due; no amplifier is connected, so the MCU session fails with code 8.
    showConnected ("OG26A0000001", "1.12.0.0 -> 1.13.0.189", "1.07", update::UpdatePlan { true, false });

    // Where the window tests click "Update Firmware".
    auto& updateButton = button ("updateFirmware");
    // Tests which component lies at that point without pressing it; the press comes below, once
    // the trace has been switched on.
    EXPECT_TRUE (clickAt ({ 187, 538 }, "updateFirmware"));

    // The progress screen may pass too quickly to be seen here; the screen trace keeps it.
    component->setScreenTracing (true);
    takeReportedLines(); // only what follows
    press (updateButton);
    // The outcome is kept and asserted after the lines have been taken, so the recorded trace is
    // collected even if the wait runs out.
    const bool ended = runMessageLoopUntil ([this] { return messageScreen().isVisible(); }, 10000);
    const auto screens = takeReportedLines();
    ASSERT_TRUE (ended);

    const auto progressScreen = screens.find ("Screen: Updating\n");
    ASSERT_NE (progressScreen, std::string::npos) << screens;
    // The search starts where the progress screen was found, so the error screen has to come after
    // it. The text stops after the first sentence because the trace line goes on with the rest of
    // the description.
    EXPECT_NE (screens.find ("Screen: Error Code: 8 | The Orvik GO was not changed.", progressScreen), std::string::npos) << screens;
    EXPECT_NE (screens.find ("Toast: Firmware updating failed!\n"), std::string::npos) << screens;

    EXPECT_EQ (messageScreen().shownTitle(), "Error Code: 8");
    EXPECT_EQ (messageScreen().shownDescription(), notChangedText);
    EXPECT_EQ (messageScreen().shownActionText(), "Exit & Try Again");
    EXPECT_TRUE (toast().isVisible());
    EXPECT_EQ (toast().shownText(), "Firmware updating failed!");
    // Unlike a failed attempt to connect, a failed update leaves the watching off: this screen
    // ends the run and offers nothing but to exit and start again.
    EXPECT_FALSE (manager().isMonitoring());
}

// Shows three identifications in a row: unfinished, ordinary, unfinished again. The middle one
// proves that the notice goes away with the amplifier it was about, the last one that it can
// return, and its position is measured there.
TEST_F (MainComponentTest, AnAmplifierWhoseLastUpdateDidNotFinishIsSaidSoBetweenTheRowsAndTheButtons)
{
    component->setScreenTracing (true);
    takeReportedLines(); // only what follows
    showConnected ("OG26A0000001", "1.13.0.189 -> 1.13.0.189", "1.07", update::UpdatePlan { true, false }, true);
    showConnected ("OG26A0000002", "1.12.0.0 -> 1.13.0.189", "1.07", update::UpdatePlan { true, false });
    const auto screens = takeReportedLines();

    // The trace keeps a screen on one line, so a line break inside the notice is written as a
    // backslash and an n. That is why this text has an escaped backslash there and a real line
    // break at its end.
    EXPECT_NE (screens.find ("Screen: Connected | OG26A0000001 | 1.13.0.189 -> 1.13.0.189 | 1.07 | "
                             "The last update did not finish.\\n Update Firmware completes it.\n"),
               std::string::npos)
        << screens;
    // The line break directly after 1.07 is what proves that no notice was traced for this
    // amplifier.
    EXPECT_NE (screens.find ("Screen: Connected | OG26A0000002 | 1.12.0.0 -> 1.13.0.189 | 1.07\n"), std::string::npos) << screens;
    EXPECT_FALSE (part<ui::ConnectedDeviceInfoView> ("connectedScreen").isShowingNotice()) << "the notice outlived its amplifier";

    showConnected ("OG26A0000001", "1.13.0.189 -> 1.13.0.189", "1.07", update::UpdatePlan { true, false }, true);
    const auto& view = part<ui::ConnectedDeviceInfoView> ("connectedScreen");
    const auto& notice = part<juce::Label> ("notice");
    ASSERT_TRUE (view.isShowingNotice() && notice.isVisible() && view.isVisible());
    EXPECT_GE (notice.getY(), part ("bluetoothFirmwareRow").getBottom());
    EXPECT_LE (notice.getBottom(), button ("updateFirmware").getY());
    // Twice the font's height is the least that holds both lines; a lower label would cut or
    // squeeze the second one.
    EXPECT_GE (notice.getHeight(), 2 * static_cast<int> (notice.getFont().getHeight())) << "room for its two lines";
}

TEST_F (MainComponentTest, AnotherOrvikGoIsSaidOnTheConnectedScreenBeforeTheClick)
{
    const juce::String another = "Another Orvik GO is connected.\n Disconnect it before Update Firmware.";
    const juce::String unfinished = "The last update did not finish.\n Update Firmware completes it.";

    // Two flags of an identification and the one notice expected for them. With both set, the
    // notice about the other amplifier wins and the unfinished update is not mentioned.
    struct Case
    {
        bool lastUpdateUnfinished;
        bool anotherAmplifierConnected;
        juce::String notice;   ///< empty: none
    };

    // The refusal beside another Orvik GO comes first: the update would not start.
    const Case cases[] = { { false, true, another }, { true, true, another }, { true, false, unfinished }, { false, false, {} } };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.notice);
        const auto& view = part<ui::ConnectedDeviceInfoView> ("connectedScreen");

        // Away from the connected screen first: the rows are the same in every case, so the wait
        // for them must not be met by the previous case's screen.
        window().setState (std::make_unique<ui::InitialAppState>());
        ASSERT_TRUE (runMessageLoopUntil ([&view] { return ! view.isVisible(); }, 5000));

        component->setScreenTracing (true);
        takeReportedLines(); // only what follows
        showConnected ("OG26A0000001", "1.12.0.0 -> 1.13.0.189", "1.07", update::UpdatePlan { true, false }, each.lastUpdateUnfinished,
                       each.anotherAmplifierConnected);
        EXPECT_EQ (view.shownNotice(), each.notice);
        EXPECT_EQ (view.isShowingNotice(), each.notice.isNotEmpty());

        // Builds the full trace line. With a notice it continues after 1.07 with a separator and
        // the text, its line breaks escaped; without one the line ends there, so a notice shown by
        // mistake would not match.
        const std::string traced = "Screen: Connected | OG26A0000001 | 1.12.0.0 -> 1.13.0.189 | 1.07"
                                   + (each.notice.isEmpty() ? std::string() : " | " + each.notice.replace ("\n", "\\n").toStdString()) + "\n";
        const auto screens = takeReportedLines();
        EXPECT_NE (screens.find (traced), std::string::npos) << screens;
    }
}

TEST_F (MainComponentTest, TheUpdateRunFollowsThePlanKeptFromIdentificationNotTheRowTexts)
{
    // Rows without any arrow, but a plan with the MCU due: the run still starts the MCU stage,
    // which fails with code 8 as no amplifier is connected.
    showConnected ("OG26A0000001", "1.12.0.0", "1.07", update::UpdatePlan { true, false });
    // The plan handed over by the identification is kept by the window, and the run started below
    // reads it from there.
    EXPECT_TRUE (window().getOfferedPlan().mcuDue);

    press (button ("updateFirmware"));
    // The message screen being visible is not enough: the run has to have ended too, or the next
    // state would be set while it is still busy.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return messageScreen().isVisible() && ! window().getState().isBusy(); }, 10000));
    EXPECT_EQ (messageScreen().shownTitle(), "Error Code: 8");

    // Rows with arrows, but nothing due in the plan: the run touches nothing and ends updated.
    showConnected ("OG26A0000001", "1.12.0.0 -> 1.13.0.189", "1.06 -> 1.07", update::UpdatePlan {});
    press (button ("updateFirmware"));
    // showConnected has waited until the connected screen was up and idle, so this wait cannot be
    // met by the error screen of the first run.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return messageScreen().isVisible() && ! window().getState().isBusy(); }, 10000));
    EXPECT_EQ (messageScreen().shownTitle(), "Firmware Updated");
}

TEST_F (MainComponentTest, ThePythonPageLeadsIntoTheInstallationOrToTheCancelledCode)
{
    if (juce::File ("/usr/local/bin/python").exists() || juce::File ("/usr/bin/python").exists())
        GTEST_SKIP() << "an interpreter is present: the step would wait 65 s for an amplifier";

    // "Cancel" gives -10 at once.
    window().setState (std::make_unique<ui::PythonOfferAppState>());
    runMessageLoopFor (50);
    click ("cancelPython");
    EXPECT_EQ (messageScreen().shownTitle(), "Error Code: -10");
    EXPECT_EQ (messageScreen().shownDescription(), "The installation was cancelled by user.\n");

    // "Proceed": the Python progress screen, then, without a system installer to run, -13.
    window().setState (std::make_unique<ui::PythonOfferAppState>());
    runMessageLoopFor (50);
    component->setScreenTracing (true);
    takeReportedLines(); // only what follows
    // The progress screen may be gone within moments, so its appearance is read from the trace
    // afterwards and not from the view.
    press (button ("proceedPython"));
    const bool ended = runMessageLoopUntil ([this] { return messageScreen().isVisible() && ! window().getState().isBusy(); }, 10000);
    const auto screens = takeReportedLines();
    ASSERT_TRUE (ended) << screens;

    const auto progressScreen = screens.find ("Screen: Installing Python\n");
    ASSERT_NE (progressScreen, std::string::npos) << screens;
    // Searched from the progress screen onwards, so the failure has to come after the installation
    // was shown as started.
    EXPECT_NE (screens.find ("Screen: Error Code: -13 | Python installation can not be completed", progressScreen), std::string::npos)
        << screens;
    // The view still holds its last value after the run has ended. The bar stands at full even
    // though the installation failed.
    EXPECT_DOUBLE_EQ (part<ui::FirmwareUpdateProgressView> ("progressScreen").progressShown(), 1.0);
}

// A failed identification's result travels whole: its reason is the line the window prints and
// the one its details give, next to the serial number and versions it had read (not those of an
// amplifier identified before).
TEST_F (MainComponentTest, AFailedIdentificationReachesItsDetailsWithItsReasonAndWhatItRead)
{
    update::UpdatePlan earlier { true, false, "OG26A0000009" };
    earlier.mcuVersion = "1.0.0.1";
    window().offerPlan (earlier);

    update::Identification found;
    found.outcome = update::Identification::Outcome::failed;
    // The serial is stored in two places, in the identification and in its plan. The details
    // further down are built from the window's plan, so the plan's copy has to be filled as well.
    found.serial = found.rows.plan.amplifierSerial = "OG26A0000001";
    found.rows.plan.mcuVersion = "1.12.0.0";
    found.rows.plan.bluetoothVersion = "1.06";
    found.failure = session::OperationResult::failure (session::ResultCode::versionsNotComparable, "Identification: comparing the firmware versions",
                                                      "Identification failed: cannot compare the firmware versions");
    takeReportedLines(); // only what follows
    ui::showIdentification (window(), found);
    runMessageLoopFor (50);

    // An exact comparison: the reason is printed once and nothing else is reported. It holds
    // because this test leaves the screen trace off.
    EXPECT_EQ (takeReportedLines(), "Identification failed: cannot compare the firmware versions\n");
    EXPECT_EQ (messageScreen().shownTitle(), "Error Code: -21");

    // The pointer form of the cast gives null for another kind of state, which the next line
    // catches. The state belongs to the window, so the pointer is good just until the next state
    // is set.
    const auto* shown = dynamic_cast<const ui::UpdateResultAppState*> (&window().getState());
    ASSERT_NE (shown, nullptr);
    const auto text = ui::detailsText (ui::currentFailureDetails (shown->result, window().getOfferedPlan(), {}));

    // The line break at the end of each expected line keeps a value from matching a longer one, so
    // 1.06 would not be found in 1.061.
    for (const auto* line : { "Orvik GO Firmware Updater: Error Code -21\n", "Failure: Identification failed: cannot compare the firmware versions\n",
                              "Serial number: OG26A0000001\n", "MCU firmware: 1.12.0.0\n", "Bluetooth firmware: 1.06\n" })
        EXPECT_TRUE (text.contains (line)) << line << " in\n" << text;
}
