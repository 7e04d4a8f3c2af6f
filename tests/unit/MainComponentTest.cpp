#include "ui/MainComponent.h"
#include "ui/WebAddresses.h"
#include "ui/states/TroubleshootingAppState.h"
#include "ui/states/UpdateResultAppState.h"
#include "unit/MainComponentFixture.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

// The window's screens and buttons, on MainComponent off the desktop (see MainComponentFixture.h).

namespace
{
using namespace windowunit;

class MainComponentTest : public MainComponentFixture
{
protected:
    void showResult (ResultKind kind, int code)
    {
        component->setState (std::make_unique<UpdateResultAppState> (kind, code));
        runMessageLoopFor (50);
    }
};

constexpr const char* genericFailureText =
    "Something went wrong during the update process, please disconnect the USB cable, then long press the power button "
    "for 10s to force shut down Orvik GO. Then reboot the Orvik GO and updater to try again.";
constexpr const char* pythonFailureText =
    "Python installation can not be completed, please try again.\n The installation of Orvik Firmware will be aborted.";
constexpr const char* afterUpdateText = "Orvik GO turns off automatically when\n everything is done.";

struct ResultCase
{
    ResultKind kind;
    int code;
    const char* title;
    const char* description;
    BadgeKind badge;
    const char* button;
};

const ResultCase resultCases[] = {
    { ResultKind::updated, 0, "Firmware Updated", afterUpdateText, BadgeKind::ok, "Done" },
    { ResultKind::upToDate, 0, "You're Up-to-Date", afterUpdateText, BadgeKind::ok, "Done" },
    { ResultKind::failed, -15, "Error Code: -15", "Orvik Firmware installation timeout, please try again.\n", BadgeKind::error, "Exit & Try Again" },
    { ResultKind::failed, -14, "Error Code: -14", pythonFailureText, BadgeKind::error, "Exit & Try Again" },
    { ResultKind::failed, -13, "Error Code: -13", pythonFailureText, BadgeKind::error, "Exit & Try Again" },
    { ResultKind::failed, -11, "Error Code: -11",
      "Python installation timeout, please try again.\n The installation of Orvik Firmware will be aborted.", BadgeKind::error, "Exit & Try Again" },
    { ResultKind::failed, -10, "Error Code: -10", "The installation was cancelled by user.\n", BadgeKind::error, "Exit & Try Again" },
    { ResultKind::failed, -4, "Bluetooth Firmware\nUpdate Incomplete",
      "Please reopen the updater and\n follow the process again to complete Bluetooth updating.\nIf you still see this message, "
      "please visit our help center and\n contact our support team for detailed instructions.",
      BadgeKind::error, "Exit & Try Again" },
    { ResultKind::failed, 8, "Error Code: 8", genericFailureText, BadgeKind::error, "Exit & Try Again" },
    { ResultKind::failed, -20, "Error Code: -20", genericFailureText, BadgeKind::error, "Exit & Try Again" },
    { ResultKind::failed, 18, "Error Code: 18",
      "Another device answered in place of the Orvik GO.\n Disconnect other MIDI devices and try again.", BadgeKind::error,
      "Exit & Try Again" },
    { ResultKind::failed, 19, "Error Code: 19",
      "The Orvik GO did not come back during the update.\n Keep the Orvik GO connected and try the update again.", BadgeKind::error,
      "Exit & Try Again" },
    { ResultKind::failed, 20, "Error Code: 20",
      "The Orvik GO did not start its new firmware.\n Keep the Orvik GO connected and try the update again.", BadgeKind::error,
      "Exit & Try Again" },
    { ResultKind::failed, 21, "Error Code: 21",
      "The Orvik GO does not report the new firmware version.\n Keep the Orvik GO connected and try the update again.",
      BadgeKind::error, "Exit & Try Again" },
    { ResultKind::wrongDevice, 1, "Wrong Device",
      "This updater is for Orvik GO only, \nplease download the Orvik 40 Firmware Updater", BadgeKind::error, " Download " },
    { ResultKind::wrongDevice, 2, "Wrong Device",
      "This updater is for Orvik GO only, \nplease download the Orvik MINI Firmware Updater.", BadgeKind::error, "Download" },
};
} // namespace

TEST_F (MainComponentTest, StartsOnTheInitialScreenWithTheActionButtonWhereTheWindowTestClicksIt)
{
    EXPECT_EQ (component->getWidth(), 375);
    EXPECT_EQ (component->getHeight(), 667);
    EXPECT_EQ (initialView().titleLabel.getText(), "Connect to USB,\n then turn on the Orvik GO");
    EXPECT_EQ (initialView().descriptionLabel.getText(),
               "Make sure the Orvik GO is turned off\n before connecting to your computer with a USB cable.");
    EXPECT_EQ (initialView().actionButton.getButtonText(), "OK. Go Next");
    EXPECT_TRUE (initialView().actionButton.isEnabled());
    EXPECT_TRUE (initialView().isVisible());
    EXPECT_FALSE (component->getConnectedView().isVisible());
    EXPECT_FALSE (component->getTroubleshootingView().isVisible());
    EXPECT_FALSE (component->getProgressView().isVisible());
    EXPECT_FALSE (component->getPythonView().isVisible());
    EXPECT_FALSE (component->getBadgeButton().isVisible());
    EXPECT_FALSE (component->getTroubleshootingLabel().isVisible());
    EXPECT_TRUE (initialView().troubleshootingButton.isVisible());
    EXPECT_TRUE (qm::DeviceManager::getInstance().isMonitoring());

    // The hero picture keeps 75-pixel margins from y 40; the view fills the width below it.
    EXPECT_EQ (component->getHeroButton().getX(), 75);
    EXPECT_EQ (component->getHeroButton().getY(), 40);
    EXPECT_EQ (component->getHeroButton().getWidth(), 225);
    EXPECT_EQ (initialView().getY(), component->getHeroButton().getBottom());
    EXPECT_EQ (initialView().getWidth(), 375);

    // The window test clicks the action button's centre at these coordinates.
    const auto button = initialView().actionButton.getBounds() + initialView().getPosition();
    EXPECT_EQ (button, juce::Rectangle<int> (62, 400, 251, 40)) << button.toString();
}

TEST_F (MainComponentTest, ResultScreensShowTheirTitleDescriptionBadgeAndButton)
{
    for (const auto& expected : resultCases)
    {
        SCOPED_TRACE (expected.title);
        showResult (expected.kind, expected.code);

        EXPECT_EQ (initialView().titleLabel.getText(), expected.title);
        EXPECT_EQ (initialView().descriptionLabel.getText(), expected.description);
        EXPECT_EQ (initialView().actionButton.getButtonText(), expected.button);
        EXPECT_TRUE (initialView().actionButton.isEnabled());
        EXPECT_EQ (component->getBadgeKind(), expected.badge);
        EXPECT_TRUE (component->getBadgeButton().isVisible());
        EXPECT_TRUE (initialView().isVisible());
        EXPECT_FALSE (component->getConnectedView().isVisible());
        EXPECT_FALSE (component->getTroubleshootingLabel().isVisible());
        EXPECT_FALSE (initialView().troubleshootingButton.isVisible());

        // The badge sits over the picture's lower right corner.
        EXPECT_EQ (component->getBadgeButton().getX(), component->getHeroButton().getRight() - 60);
        EXPECT_EQ (component->getBadgeButton().getY(), component->getHeroButton().getBottom() - 50);
    }
}

TEST_F (MainComponentTest, TheStatusBadgeLeavesTheNamePlateOfTheAmplifierFree)
{
    showResult (ResultKind::failed, 16);
    auto& badge = component->getBadgeButton();
    ASSERT_TRUE (badge.isVisible());
    const auto badgeArea = badge.getBounds();

    // The picture alone, without the badge over it: its red name plate must lie elsewhere.
    badge.setVisible (false);
    const auto image = component->createComponentSnapshot (component->getLocalBounds(), false);
    badge.setVisible (true);

    const auto plateRed = [] (juce::Colour c) { return c.getRed() > 0xa0 && c.getGreen() < 0x40 && c.getBlue() < 0x40; };
    int underBadge = 0, elsewhere = 0;
    const auto hero = component->getHeroButton().getBounds();

    for (int y = hero.getY(); y < hero.getBottom(); ++y)
        for (int x = hero.getX(); x < hero.getRight(); ++x)
            if (plateRed (image.getPixelAt (x, y)))
                ++(badgeArea.contains (x, y) ? underBadge : elsewhere);

    EXPECT_EQ (underBadge, 0);
    EXPECT_GT (elsewhere, 150); // the plate is there, only not under the badge
}

TEST_F (MainComponentTest, TheToastNeverLeavesFragmentsOfTheLinksAroundIt)
{
    // On the initial screen and on a failure screen (its links lie at the same places).
    for (const bool failure : { false, true })
    {
        SCOPED_TRACE (failure ? "failure screen" : "initial screen");
        if (failure)
            showResult (ResultKind::failed, 16);

        component->showToast ("Firmware updating failed!", 400);
        runMessageLoopFor (250); // faded in
        const auto& toast = component->getToast();
        ASSERT_TRUE (toast.isVisible());

        for (auto* link : { &initialView().troubleshootingButton, &initialView().productPageButton, &initialView().helpCenterButton })
        {
            if (! link->isVisible())
                continue;

            const auto area = component->getLocalArea (link, link->getLocalBounds());
            EXPECT_FLOAT_EQ (link->getAlpha(), area.intersects (toast.getBounds()) ? 0.0f : 1.0f) << link->getButtonText();
        }

        // No light text pixel in the 15 rows just above and just below the box.
        const auto image = component->createComponentSnapshot (component->getLocalBounds(), false);
        for (const int top : { toast.getY() - 15, toast.getBottom() })
            for (int y = top; y < top + 15; ++y)
                for (int x = toast.getX(); x < toast.getRight(); ++x)
                    ASSERT_LT (image.getPixelAt (x, y).getRed(), 0x80) << "link text at " << x << ", " << y;

        runMessageLoopFor (500); // the toast is gone: every link is back
        ASSERT_FALSE (toast.isVisible());
        for (auto* link : { &initialView().troubleshootingButton, &initialView().productPageButton, &initialView().helpCenterButton })
            EXPECT_FLOAT_EQ (link->getAlpha(), 1.0f) << link->getButtonText();
    }
}

TEST_F (MainComponentTest, TheActionButtonActsOnTheRoleItsScreenGaveIt)
{
    struct ClickCase
    {
        ResultKind kind;
        int code;
        const char* text;
        const char* openedPage; // null: none
        int quits;
    };

    const ClickCase cases[] = {
        { ResultKind::updated, 0, "Done", nullptr, 1 },
        { ResultKind::upToDate, 0, "Done", nullptr, 1 },
        { ResultKind::failed, 16, "Exit & Try Again", nullptr, 1 },
        { ResultKind::wrongDevice, 1, " Download ", ui::web::orvik40UpdaterPage, 0 },
        { ResultKind::wrongDevice, 2, "Download", ui::web::miniUpdaterPage, 0 },
    };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + expected.text + "\"");
        showResult (expected.kind, expected.code);
        openedPages.clear();
        quitRequests = 0;

        EXPECT_EQ (initialView().actionButton.getButtonText(), expected.text);
        click (initialView().actionButton);

        EXPECT_EQ (quitRequests, expected.quits);

        if (expected.openedPage != nullptr)
            EXPECT_EQ (openedPages, std::vector<juce::String> { expected.openedPage });
        else
            EXPECT_TRUE (openedPages.empty());

        // None of these leaves the screen.
        EXPECT_EQ (initialView().actionButton.getButtonText(), expected.text);
    }
}

TEST_F (MainComponentTest, TheActionButtonsTextDoesNotDecideWhatAClickDoes)
{
    // A screen that opens a page keeps doing so whatever its button reads.
    showResult (ResultKind::wrongDevice, 2);
    initialView().actionButton.setButtonText ("Done");
    click (initialView().actionButton);
    EXPECT_EQ (openedPages, std::vector<juce::String> { ui::web::miniUpdaterPage });
    EXPECT_EQ (quitRequests, 0);

    // And a quitting screen does not open pages because of a text that looks like a link.
    openedPages.clear();
    showResult (ResultKind::failed, 16);
    initialView().actionButton.setButtonText (" Download ");
    click (initialView().actionButton);
    EXPECT_TRUE (openedPages.empty());
    EXPECT_EQ (quitRequests, 1);
}

TEST_F (MainComponentTest, LinkButtonsOpenTheirPages)
{
    click (initialView().productPageButton);
    click (initialView().helpCenterButton);

    EXPECT_EQ (openedPages, (std::vector<juce::String> { ui::web::productPage, ui::web::supportRequestForm }));
}

TEST_F (MainComponentTest, WrongDeviceButtonsOpenTheArticleForTheirModel)
{
    showResult (ResultKind::wrongDevice, 1);
    click (initialView().actionButton);
    showResult (ResultKind::wrongDevice, 2);
    click (initialView().actionButton);

    EXPECT_EQ (openedPages, (std::vector<juce::String> { ui::web::orvik40UpdaterPage, ui::web::miniUpdaterPage }));
    EXPECT_EQ (quitRequests, 0);
}

TEST_F (MainComponentTest, TroubleshootingPageReplacesThePictureAndGoesBack)
{
    EXPECT_EQ (initialView().troubleshootingButton.getButtonText(), "Troubleshooting");
    click (initialView().troubleshootingButton);

    auto& page = component->getTroubleshootingView();
    EXPECT_TRUE (page.isVisible());
    EXPECT_FALSE (initialView().isVisible());
    EXPECT_FALSE (component->getHeroButton().isVisible());
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (50, 20, 275, 647));

    click (page.backButton);
    EXPECT_FALSE (page.isVisible());
    EXPECT_TRUE (initialView().isVisible());
    EXPECT_TRUE (component->getHeroButton().isVisible());
    EXPECT_EQ (initialView().actionButton.getButtonText(), "OK. Go Next");
}

TEST_F (MainComponentTest, ConnectingWithoutAnAmplifierShowsTheToastAndReturns)
{
    component->buttonClicked (&initialView().actionButton);
    component->handleUpdateNowIfNeeded(); // the connecting screen, before the task can report

    EXPECT_EQ (initialView().actionButton.getButtonText(), "Connecting...");
    EXPECT_FALSE (initialView().actionButton.isEnabled());
    EXPECT_FALSE (qm::DeviceManager::getInstance().isMonitoring());

    ASSERT_TRUE (runMessageLoopUntil ([this] { return initialView().actionButton.getButtonText() == "OK. Go Next"; }, 10000));

    EXPECT_TRUE (initialView().actionButton.isEnabled());
    EXPECT_TRUE (component->getToast().isVisible());
    EXPECT_EQ (component->getToast().label.getText(), "Can't detect any Orvik Amp. Please check the USB connection and try again.");
    EXPECT_EQ (component->getToast().getBounds(), juce::Rectangle<int> (32, 550, 311, 60));
    EXPECT_TRUE (qm::DeviceManager::getInstance().isMonitoring());
}

TEST_F (MainComponentTest, ReinstallFromTroubleshootingKeepsThePageAndReturnsToIt)
{
    click (initialView().troubleshootingButton);
    component->buttonClicked (&component->getTroubleshootingView().reinstallButton);
    component->handleUpdateNowIfNeeded();

    // The page stays while connecting; without an amplifier it comes back with the toast.
    EXPECT_TRUE (component->getTroubleshootingView().isVisible());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! component->getState().isBusy() && component->getToast().isVisible(); }, 10000));
    runMessageLoopFor (50);

    EXPECT_TRUE (component->getTroubleshootingView().isVisible());
    EXPECT_FALSE (component->getTroubleshootingLabel().isVisible());
}

TEST_F (MainComponentTest, AResizedWindowKeepsPictureMarginsAndTheToastPosition)
{
    component->setSize (500, 800);

    EXPECT_EQ (component->getHeroButton().getX(), 75);
    EXPECT_EQ (component->getHeroButton().getY(), 40);
    EXPECT_EQ (component->getHeroButton().getWidth(), 350);
    EXPECT_EQ (component->getToast().getBounds(), juce::Rectangle<int> (32, 550, 436, 60));
    EXPECT_EQ (initialView().getWidth(), 500);
}

TEST_F (MainComponentTest, UpdateFirmwareShowsTheProgressScreenAndEndsOnTheSessionsCodeWithTheFailureToast)
{
    // The MCU row is due; no amplifier is connected, so the MCU session fails with code 8.
    component->showConnectedScreen ("OG26A0000001", "1.12.0.0 -> 1.13.0.189", "1.07", UpdatePlan { true, false });

    // Where the window tests click "Update Firmware".
    auto& updateButton = component->getConnectedView().updateButton;
    EXPECT_EQ (component->getLocalArea (&updateButton, updateButton.getLocalBounds()), juce::Rectangle<int> (40, 518, 295, 40));

    // The progress screen may pass too quickly to be seen here; the screen trace keeps it.
    component->setScreenTracing (true);
    testing::internal::CaptureStdout();
    component->buttonClicked (&updateButton);
    const bool ended = runMessageLoopUntil ([this] { return initialView().isVisible(); }, 10000);
    const auto screens = testing::internal::GetCapturedStdout();
    ASSERT_TRUE (ended);

    const auto progressScreen = screens.find ("Screen: Updating\n");
    ASSERT_NE (progressScreen, std::string::npos) << screens;
    EXPECT_NE (screens.find ("Screen: Error Code: 8 | Something went wrong", progressScreen), std::string::npos) << screens;
    EXPECT_NE (screens.find ("Toast: Firmware updating failed!\n"), std::string::npos) << screens;

    EXPECT_EQ (initialView().titleLabel.getText(), "Error Code: 8");
    EXPECT_EQ (initialView().descriptionLabel.getText(), genericFailureText);
    EXPECT_EQ (initialView().actionButton.getButtonText(), "Exit & Try Again");
    EXPECT_TRUE (component->getToast().isVisible());
    EXPECT_EQ (component->getToast().label.getText(), "Firmware updating failed!");
    EXPECT_FALSE (qm::DeviceManager::getInstance().isMonitoring());
}

TEST_F (MainComponentTest, AnAmplifierWhoseLastUpdateDidNotFinishIsSaidSoBetweenTheRowsAndTheButtons)
{
    component->setScreenTracing (true);
    testing::internal::CaptureStdout();
    component->showConnectedScreen ("OG26A0000001", "1.13.0.189 -> 1.13.0.189", "1.07", UpdatePlan { true, false }, true);
    component->showConnectedScreen ("OG26A0000002", "1.12.0.0 -> 1.13.0.189", "1.07", UpdatePlan { true, false });
    const auto screens = testing::internal::GetCapturedStdout();

    EXPECT_NE (screens.find ("Screen: Connected | OG26A0000001 | 1.13.0.189 -> 1.13.0.189 | 1.07 | "
                             "The last update did not finish.\\n Update Firmware completes it.\n"),
               std::string::npos)
        << screens;
    EXPECT_NE (screens.find ("Screen: Connected | OG26A0000002 | 1.12.0.0 -> 1.13.0.189 | 1.07\n"), std::string::npos) << screens;
    EXPECT_FALSE (component->getConnectedView().unfinishedUpdateNotice.isVisible()) << "the notice outlived its amplifier";

    component->showConnectedScreen ("OG26A0000001", "1.13.0.189 -> 1.13.0.189", "1.07", UpdatePlan { true, false }, true);
    const auto& view = component->getConnectedView();
    const auto& notice = view.unfinishedUpdateNotice;
    ASSERT_TRUE (notice.isVisible() && view.isVisible());
    EXPECT_GE (notice.getY(), view.infoRows[ConnectedDeviceInfoView::bluetoothFirmwareRow]->getBottom());
    EXPECT_LE (notice.getBottom(), view.updateButton.getY());
    EXPECT_GE (notice.getHeight(), 2 * static_cast<int> (notice.getFont().getHeight())) << "room for its two lines";
}

TEST_F (MainComponentTest, TheUpdateRunFollowsThePlanKeptFromIdentificationNotTheRowTexts)
{
    // Rows without any arrow, but a plan with the MCU due: the run still starts the MCU stage,
    // which fails with code 8 as no amplifier is connected.
    component->showConnectedScreen ("OG26A0000001", "1.12.0.0", "1.07", UpdatePlan { true, false });
    EXPECT_TRUE (component->getOfferedPlan().mcuDue);

    component->buttonClicked (&component->getConnectedView().updateButton);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return initialView().isVisible() && ! component->getState().isBusy(); }, 10000));
    EXPECT_EQ (initialView().titleLabel.getText(), "Error Code: 8");

    // Rows with arrows, but nothing due in the plan: the run touches nothing and ends updated.
    component->showConnectedScreen ("OG26A0000001", "1.12.0.0 -> 1.13.0.189", "1.06 -> 1.07", UpdatePlan {});
    component->buttonClicked (&component->getConnectedView().updateButton);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return initialView().isVisible() && ! component->getState().isBusy(); }, 10000));
    EXPECT_EQ (initialView().titleLabel.getText(), "Firmware Updated");
}

TEST_F (MainComponentTest, ThePythonPageLeadsIntoTheInstallationOrToTheCancelledCode)
{
    if (juce::File ("/usr/local/bin/python").exists() || juce::File ("/usr/bin/python").exists())
        GTEST_SKIP() << "an interpreter is present: the step would wait 65 s for an amplifier";

    // "Cancel" gives -10 at once.
    click (component->getPythonView().cancelButton);
    EXPECT_EQ (initialView().titleLabel.getText(), "Error Code: -10");
    EXPECT_EQ (initialView().descriptionLabel.getText(), "The installation was cancelled by user.\n");

    // "Proceed": the Python progress screen, then, without a system installer to run, -13.
    component->setState (std::make_unique<TroubleshootingAppState>());
    runMessageLoopFor (50);
    component->setScreenTracing (true);
    testing::internal::CaptureStdout();
    component->buttonClicked (&component->getPythonView().proceedButton);
    const bool ended = runMessageLoopUntil ([this] { return initialView().isVisible() && ! component->getState().isBusy(); }, 10000);
    const auto screens = testing::internal::GetCapturedStdout();
    ASSERT_TRUE (ended) << screens;

    const auto progressScreen = screens.find ("Screen: Installing Python\n");
    ASSERT_NE (progressScreen, std::string::npos) << screens;
    EXPECT_NE (screens.find ("Screen: Error Code: -13 | Python installation can not be completed", progressScreen), std::string::npos)
        << screens;
    EXPECT_DOUBLE_EQ (component->getProgressView().progress, 1.0);
}
