#include "e2e/AmplifierWindowTest.h"
#include "e2e/UpdaterRun.h"
#include "e2e/WindowDriver.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Closing the real window while it works with the virtual amplifier, under xvfb-run: during the
// MCU write the window asks inside itself ("Update in progress") and either keeps updating or
// stops between two chunks; in the Bluetooth stage, during identification and during the
// connect scan it ends within the bound. The window runs with ORVIK_TRACE_SCREENS=1, so its
// screens and the dialog's answers are lines of its output.

#ifdef ORVIK_X11_CLOSE_PATH
namespace
{
using namespace windowtest;
using testsupport::countOf;
using testsupport::waitUntil;
using e2e::embeddedImagePath;

constexpr const char* writeFlash = "RX F0 57 72 69 74 65 46 6C 61 73 68";
constexpr const char* dialogLine = "Screen: Update in progress | ";

// Centres of the dialog's buttons, in window coordinates (checked by the unit tests).
constexpr int dialogButtonX = 187;
constexpr int keepUpdatingY = 344 + 20;
constexpr int closeAnywayY = 394 + 20;

// The window is gone within this long after the run's next safe point (a chunk boundary, the
// Bluetooth download's next 500 ms check), and after a close in any other state.
constexpr int exitBoundMs = 5000;

class WindowCloseEndToEndTest : public AmplifierWindowTest
{
protected:
    void start (std::vector<std::string> amplifierOptions)
    {
        plugAmplifier (std::move (amplifierOptions));

        if (HasFatalFailure())
            return;

        // Without a window manager the close-request atoms exist only while some client keeps
        // them, and the updater looks them up only at its start.
        atomKeeper = std::make_unique<testsupport::ChildProcess> (std::vector<std::string> { ORVIK_X11_CLOSE_PATH, "--prepare" },
                                                                  std::vector<std::string> {}, ports / "atoms.log");
        ASSERT_TRUE (waitUntil ([this] { return atomKeeper->output().find ("ready") != std::string::npos; }, 5000));

        openWindow();

        if (HasFatalFailure())
            return;

        // JUCE may replace its first native window while setting up; a close request sent to
        // that one would be lost. Let it settle.
        std::this_thread::sleep_for (std::chrono::milliseconds (1000));
        window = findWindow();
        ASSERT_FALSE (window.empty());
    }

    void click (int x, int y)
    {
        window = findWindow();
        ASSERT_FALSE (window.empty());
        clickAt (window, x, y);
    }

    void startUpdateRun (const std::string& connectedLine)
    {
        ASSERT_TRUE (waitForLine (connectedLine, 25000)) << log();
        std::this_thread::sleep_for (std::chrono::milliseconds (500)); // painted
        click (updateButtonX, updateButtonY);
        ASSERT_TRUE (waitForLine ("Screen: Updating", 5000)) << log();
    }

    void pressCloseButton() const
    {
        ASSERT_EQ (std::system ((std::string ("'") + ORVIK_X11_CLOSE_PATH + "' '" + windowName + "'").c_str()), 0);
    }

    /** Closes the window during a run: the dialog appears, and nothing else happens. */
    void closeAndExpectTheQuestion (const std::string& screenshotName)
    {
        pressCloseButton();
        ASSERT_TRUE (waitForLine (dialogLine, 5000)) << log();
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        window = findWindow();
        ASSERT_FALSE (window.empty()) << "the window closed without asking";
        screenshot (window, screenshotName);
        EXPECT_TRUE (updater->running());
    }

    /** Waits until done() holds, moving the pointer over the window's empty top corner every
        200 ms meanwhile. On a bare X server (no window manager, no other clients) the toolkit
        can take an event off the connection while painting and only look at it once the next
        event arrives; a desktop always delivers more, and so does this. */
    bool waitNudging (const std::function<bool()>& done, int timeoutMs)
    {
        int step = 0;
        return waitUntil ([&]
                          {
                              if (done())
                                  return true;

                              if (++step % 10 == 0 && ! window.empty())
                                  runCommand ("xdotool mousemove --window " + window + " " + std::to_string (4 + (step / 10) % 2) + " 4");

                              return false;
                          },
                          timeoutMs);
    }

    /** Waits for the updater to end (see waitNudging). */
    bool waitForExit (int timeoutMs)
    {
        return waitNudging ([this] { return updater->wait (0); }, timeoutMs);
    }

    /** "Close Anyway", then the process must end with status 0 within the bound. */
    void closeAnywayAndExpectAQuickExit()
    {
        click (dialogButtonX, closeAnywayY);
        const auto clicked = std::chrono::steady_clock::now();
        ASSERT_TRUE (waitForExit (exitBoundMs + 2000)) << "the updater did not exit\n" << log();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - clicked).count();
        EXPECT_LE (took, exitBoundMs) << log();
        EXPECT_EQ (updater->exitStatus, 0) << log();
        EXPECT_TRUE (hasLine ("Dialog: Close Anyway")) << log();
    }

    /** Closes the window (not during a run): the process ends with status 0 within the bound. */
    void closeAndExpectAQuickExit()
    {
        const auto pressed = std::chrono::steady_clock::now();
        pressCloseButton();
        ASSERT_TRUE (waitForExit (exitBoundMs + 2000)) << "the updater did not exit\n" << log();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - pressed).count();
        EXPECT_LE (took, exitBoundMs) << log();
        EXPECT_EQ (updater->exitStatus, 0) << log();
        EXPECT_FALSE (hasLine (dialogLine)) << log();
    }

    std::unique_ptr<testsupport::ChildProcess> atomKeeper;
};
} // namespace

TEST_F (WindowCloseEndToEndTest, ClosingDuringTheMcuWriteAsksAndKeepUpdatingFinishesTheUpdate)
{
    const auto flash = ports / "flash.bin";
    start ({ "--fw-version", "1.12.0.0", "--bt-version", "1.07", "--save-flash", flash });
    startUpdateRun (mcuDueLine);
    ASSERT_TRUE (waitForLine ("Updating: 5%", 40000)) << log();

    closeAndExpectTheQuestion ("close-during-update");
    click (dialogButtonX, keepUpdatingY);
    ASSERT_TRUE (waitNudging ([this] { return hasLine ("Dialog: Keep Updating"); }, 5000)) << log();

    ASSERT_TRUE (waitForLine ("Screen: Firmware Updated | ", 90000)) << log();
    EXPECT_TRUE (updater->running());

    const auto embeddedImage = testsupport::readFile (embeddedImagePath());
    ASSERT_FALSE (embeddedImage.empty());
    EXPECT_TRUE (waitUntil ([&] { return testsupport::readFile (flash) == embeddedImage; }, 5000)) << "the flash differs from the embedded image";
}

TEST_F (WindowCloseEndToEndTest, CloseAnywayDuringTheMcuWriteStopsBetweenChunksWithoutSetFwStatus1AndTheNextRunFinishes)
{
    // Replies 5 ms late stretch the write over about 15 s, so the question is answered midway.
    const auto flash = ports / "flash.bin";
    start ({ "--fw-version", "1.12.0.0", "--bt-version", "1.07", "--save-flash", flash, "--latency", "5" });
    startUpdateRun (mcuDueLine);
    ASSERT_TRUE (waitForLine ("Updating: 10%", 60000)) << log();

    closeAndExpectTheQuestion ("close-during-update-asked");
    closeAnywayAndExpectAQuickExit();

    // Stopped midway: some chunks, but not all, and no "SetFwStatus" 1 after the last one.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto trace = amplifier->trace();
    const auto chunks = countOf (trace, writeFlash);
    EXPECT_GT (chunks, 0);
    EXPECT_LT (chunks, 2934) << "the write was not stopped";
    const auto lastChunk = trace.rfind (writeFlash);
    const auto lastFarewell = trace.rfind (setFwStatus1);
    EXPECT_TRUE (lastFarewell == std::string::npos || lastFarewell < lastChunk) << "SetFwStatus 1 after a partial write\n" << trace;

    // The amplifier is still in update mode (status 0), and the console update finishes the job.
    const auto next = e2e::runUpdater (ports.path, { "--path", embeddedImagePath() });
    ASSERT_TRUE (next.finished) << next.output;
    EXPECT_NE (next.output.find ("Get FW Status: 0\n"), std::string::npos) << next.output;
    EXPECT_NE (next.output.find ("Firmware upgraded!\n"), std::string::npos) << next.output;
    EXPECT_TRUE (waitUntil ([&] { return testsupport::readFile (flash) == testsupport::readFile (embeddedImagePath()); }, 5000))
        << "the flash differs from the embedded image after the second run";
}

TEST_F (WindowCloseEndToEndTest, AnAmplifierLeftInUpdateModeIsShownUnfinishedGetsNoSetFwStatus1OnCloseAndUpdateFirmwareCompletesIt)
{
    // Left in update mode by an earlier run; its version even reads as current.
    const auto flash = ports / "flash.bin";
    start ({ "--status", "0", "--fw-version", "1.13.0.189", "--bt-version", "1.07", "--save-flash", flash });
    const std::string unfinishedLine = "Screen: Connected | OG26A0000001 | 1.13.0.189 -> 1.13.0.189 | 1.07 | "
                                       "The last update did not finish.\\n Update Firmware completes it.";
    ASSERT_TRUE (waitForLine (unfinishedLine, 25000)) << log();
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    screenshot (window, "connected-unfinished-update");

    closeAndExpectAQuickExit();
    EXPECT_EQ (countOf (amplifier->trace(), setFwStatus1), 0) << "a half-written amplifier was told to run its flash\n" << log();

    // The next start offers the same, and "Update Firmware" writes the whole image.
    openWindow();
    ASSERT_FALSE (HasFatalFailure());
    startUpdateRun (unfinishedLine);
    ASSERT_TRUE (waitForLine ("Screen: Firmware Updated | ", 60000)) << log();
    EXPECT_TRUE (waitUntil ([&] { return testsupport::readFile (flash) == testsupport::readFile (embeddedImagePath()); }, 5000))
        << "the flash differs from the embedded image";
    EXPECT_EQ (countOf (amplifier->trace(), setFwStatus1), 1) << "status 1 only after the whole image\n" << log();
}

TEST_F (WindowCloseEndToEndTest, CloseAnywayDuringTheBluetoothDownloadEndsAtTheNextCheck)
{
    // The module stops answering halfway, and the download then goes on until 3 s of silence
    // have passed. The window is closed as soon as the download has begun, so that the question
    // comes while it runs even on a loaded machine (closing only once the module had gone
    // silent left less than those 3 s, too little under ThreadSanitizer beside another test).
    start ({ "--fw-version", "1.13.0.189", "--bt-version", "1.06", "--bt-stop-at", "50" });
    startUpdateRun ("Screen: Connected | OG26A0000001 | 1.13.0.189 | 1.06 -> 1.07");
    ASSERT_TRUE (waitUntil ([this] { return amplifier->trace().find ("bt download started") != std::string::npos; }, 30000)) << log();

    closeAndExpectTheQuestion ("close-during-bluetooth");
    closeAnywayAndExpectAQuickExit();
    EXPECT_FALSE (hasLine ("Screen: Error Code")) << log();
}

TEST_F (WindowCloseEndToEndTest, ClosingDuringIdentificationEndsWithoutAsking)
{
    // Late replies stretch the identification over a few seconds.
    start ({ "--fw-version", "1.12.0.0", "--latency", "800" });
    // The device-name request (numbered frame, kind 2, command 0x11) has arrived.
    ASSERT_TRUE (waitUntil ([this] { return amplifier->trace().find (" 02 11 F7\n") != std::string::npos; }, 25000)) << log();
    EXPECT_FALSE (hasLine ("Connected device sn:")) << "identification was already over";

    closeAndExpectAQuickExit();
    EXPECT_FALSE (hasLine ("Screen: Error Code")) << log();

    // Whether the amplifier is in update mode is not known yet, so it gets no farewell: one
    // left in update mode may hold half an image, which only a verified update may start.
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    EXPECT_EQ (countOf (amplifier->trace(), setFwStatus1), 0) << log();
}
#endif
