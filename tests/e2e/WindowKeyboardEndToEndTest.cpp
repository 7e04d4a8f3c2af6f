#include "e2e/AmplifierWindowTest.h"
#include "e2e/WindowDriver.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The real window driven by the keyboard alone, with real key events under xvfb-run, against
// the virtual amplifier: Return, Tab and Escape from the initial screen through an update to
// "Firmware Updated". The screen trace shows where each key led; screenshots of the focus ring
// are kept for people.

namespace
{
using namespace windowtest;
using testsupport::countOf;
using testsupport::waitUntil;

constexpr const char* initialLine = "Screen: Connect to USB,\\n then turn on the Orvik GO | ";
constexpr const char* noAmplifierToast = "Toast: Can't detect any Orvik Amp. Please check the USB connection and try again.";

// The top edge of the initial screen's action button (x 62..313, y 400..440 of the window):
// white while the button shows the focus ring, the button's red otherwise.
constexpr int actionRingX = 187;
constexpr int actionRingY = 401;

class WindowKeyboardEndToEndTest : public AmplifierWindowTest
{
protected:
    /** Real key presses (xdotool's XTEST) into the window with the keyboard, e.g. "Tab Return". */
    void press (const std::string& keys) { runCommand ("xdotool key --delay 80 " + keys); }

    /** Waits until the output has count lines that start with prefix. */
    bool waitForLines (const std::string& prefix, int count, int timeoutMs)
    {
        return waitUntil ([&] { return countOf ("\n" + updater->output(), "\n" + prefix) >= count; }, timeoutMs);
    }
};
} // namespace

TEST_F (WindowKeyboardEndToEndTest, TheKeyboardAloneGoesFromTheInitialScreenThroughAnUpdateToFirmwareUpdated)
{
    // Unplugged until the window is on the troubleshooting page, so that only a key ever starts a
    // connection: plugging in while the initial screen shows would connect by itself.
    amplifier = std::make_unique<testsupport::VirtualAmplifier> (ORVIK_EMULATOR_PATH, ports.path,
                                                                 std::vector<std::string> { "--unplugged", "--fw-version", "1.12.0.0",
                                                                                            "--bt-version", "1.07" });
    openWindow();
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (waitForLine (initialLine, 10000)) << log();

    // Without a window manager the X server gives the keyboard to the window under the pointer;
    // the pointer rests on the picture, which does nothing.
    runCommand ("xdotool mousemove --window " + window + " 187 100");

    // The initial screen's main action has the focus and shows the ring.
    std::string picture;
    ASSERT_TRUE (waitUntil ([&]
                            {
                                picture = screenshot (window, "focus-initial");
                                return near (pixelAt (picture, actionRingX, actionRingY), 0xff, 0xff, 0xff, 8);
                            },
                            5000))
        << "no focus ring on \"OK. Go Next\"";

    // Return: "OK. Go Next" looks for an amplifier, finds none, says so and comes back.
    press ("Return");
    ASSERT_TRUE (waitForLine (noAmplifierToast, 10000)) << log();
    ASSERT_TRUE (waitForLines (initialLine, 2, 10000)) << log();

    // Tab goes on to the "Troubleshooting" link, and Return opens the page.
    press ("Tab");
    screenshot (window, "focus-troubleshooting-link");
    press ("Return");
    ASSERT_TRUE (waitForLines ("Screen: Troubleshooting", 1, 5000)) << log();

    // Escape is the page's "Back"; Tab and Return lead to the page again.
    press ("Escape");
    ASSERT_TRUE (waitForLines (initialLine, 3, 5000)) << log();
    press ("Tab Return");
    ASSERT_TRUE (waitForLines ("Screen: Troubleshooting", 2, 5000)) << log();

    // The page's focus is on "Go Back & Retry"; Tab, Return: "Reinstall in Troubleshooting Mode"
    // finds no amplifier yet and stays on the page (and no longer watches the ports).
    press ("Tab");
    screenshot (window, "focus-reinstall");
    press ("Return");
    ASSERT_TRUE (waitForLines (noAmplifierToast, 2, 10000)) << log();
    ASSERT_TRUE (waitForLines ("Screen: Troubleshooting", 3, 5000)) << log();

    // Now the amplifier is plugged in, and the keys connect to it.
    amplifier->signal (SIGUSR2);
    ASSERT_TRUE (amplifier->waitUntilPlugged());
    press ("Tab Return");
    ASSERT_TRUE (waitForLine (mcuDueLine, 25000)) << log();
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    screenshot (window, "focus-update-firmware");

    // The connected screen's focus is on "Update Firmware": Return runs the update.
    press ("Return");
    ASSERT_TRUE (waitForLine ("Screen: Updating", 5000)) << log();
    ASSERT_TRUE (waitForLine ("Screen: Firmware Updated | ", 60000)) << log();
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    screenshot (window, "focus-firmware-updated");

    EXPECT_TRUE (hasLine ("Updating: 100%")) << log();
    EXPECT_EQ (countOf (updater->output(), "Screen: Connecting..."), 1) << "the initial screen connected without a key";
}
