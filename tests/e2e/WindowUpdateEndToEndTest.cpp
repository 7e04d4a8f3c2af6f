#include "e2e/AmplifierWindowTest.h"
#include "e2e/UpdaterRun.h"
#include "e2e/WindowDriver.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The update flow in the real window under xvfb-run, against the virtual amplifier: the
// identification decides the screen, a real click on "Update Firmware" runs the update, and the
// amplifier's trace and flash show what was done. The window runs with ORVIK_TRACE_SCREENS=1,
// so each screen change is a line of its output; screenshots are kept for people.
//
// Each run takes a few seconds: the waits follow the amplifier's re-enumerations and the
// Bluetooth module's start as they happen.

namespace
{
using namespace windowtest;
using testsupport::countOf;
using testsupport::waitUntil;

constexpr const char* setFwStatus2 = "RX F0 53 65 74 46 77 53 74 61 74 75 73 02 F7";
constexpr const char* updatedLine = "Screen: Firmware Updated | ";
// Screen lines show a line break as "\\n".
constexpr const char* runAgainAdvice = "The new firmware could not be written completely.\\n Keep the Orvik GO connected and run the "
                                       "updater again\\n to complete the update.";
constexpr const char* moduleAdvice = "The Bluetooth module of the Orvik GO reported this error.\\n Please disconnect the USB cable, "
                                     "long press the power button\\n for 10s, then reboot the Orvik GO and updater to try again.";

class WindowUpdateEndToEndTest : public AmplifierWindowTest
{
protected:
    /** Plugs in an amplifier with options and opens the window, which finds it by itself. */
    void start (std::vector<std::string> amplifierOptions)
    {
        plugAmplifier (std::move (amplifierOptions));

        if (! HasFatalFailure())
            openWindow();
    }

    /** Lets the screen job paint, then saves the window as <build>/screenshots/<name>.png. */
    void keepScreenshot (const std::string& name, int paintWaitMs = 500)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (paintWaitMs));
        window = findWindow();

        if (! window.empty())
            screenshot (window, name);
    }

    void clickUpdateFirmware()
    {
        window = findWindow();
        ASSERT_FALSE (window.empty());
        clickAt (window, updateButtonX, updateButtonY);
        ASSERT_TRUE (waitForLine ("Screen: Updating", 5000)) << updater->output();
    }

};
} // namespace

TEST_F (WindowUpdateEndToEndTest, AnOutdatedMcuIsOfferedWithItsArrowAndUpdatedWithTheEmbeddedImage)
{
    const auto flash = ports / "flash.bin";
    // Replies a little late, as a real amplifier's, so that the write has a rate to show.
    start ({ "--fw-version", "1.12.0.0", "--bt-version", "1.07", "--save-flash", flash, "--latency", "5" });

    ASSERT_TRUE (waitForLine (mcuDueLine, 25000)) << log();
    keepScreenshot ("connected-mcu-due");

    clickUpdateFirmware();
    ASSERT_TRUE (waitForLine ("Updating: 30%", 40000)) << log();
    ASSERT_TRUE (waitForLine ("Updating: 60%", 40000)) << log(); // the write has a rate by then
    keepScreenshot ("update-progress", 0);

    ASSERT_TRUE (waitForLine (updatedLine, 60000)) << log();
    keepScreenshot ("firmware-updated");
    EXPECT_TRUE (hasLine ("Toast: Your firmware is up-to-date.")) << log();

    // Only the MCU stage ran, and the amplifier now holds exactly the embedded image.
    EXPECT_EQ (countOf (amplifier->trace(), setFwStatus2), 0);
    const auto embeddedImage = testsupport::readFile (e2e::embeddedImagePath());
    ASSERT_FALSE (embeddedImage.empty());
    EXPECT_TRUE (waitUntil ([&] { return testsupport::readFile (flash) == embeddedImage; }, 5000)) << "the flash differs from the embedded image";
}

// A battery below 3.5 V is warned of before anything is written; "Update Anyway" goes on.
TEST_F (WindowUpdateEndToEndTest, ALowBatteryIsWarnedOfBeforeTheUpdateAndUpdateAnywayGoesOn)
{
    start ({ "--fw-version", "1.12.0.0", "--bt-version", "1.07", "--battery", "3410,1201,27.5" });

    ASSERT_TRUE (waitForLine (mcuDueLine, 25000)) << log();
    window = findWindow();
    ASSERT_FALSE (window.empty());
    clickAt (window, updateButtonX, updateButtonY);
    ASSERT_TRUE (waitForLine ("Screen: Battery Low | The Orvik GO's battery is at 3.41 V.", 10000)) << log();
    keepScreenshot ("battery-low");
    EXPECT_EQ (countOf (amplifier->trace(), "RX F0 53 65 74 46 77 53 74 61 74 75 73"), 0) << "SetFwStatus before the warning was answered";

    clickAt (window, actionButtonX, actionButtonY);
    ASSERT_TRUE (waitForLine ("Screen: Updating", 5000)) << log();
    ASSERT_TRUE (waitForLine (updatedLine, 60000)) << log();
}

TEST_F (WindowUpdateEndToEndTest, OutdatedBluetoothAndMcuAreBothUpdatedInOneRunOnTheAmplifierThatWasIdentified)
{
    start ({ "--fw-version", "1.12.0.0", "--bt-version", "1.06" });

    // A second amplifier, plugged in once the run has begun (monitoring is off by then); its
    // ports come first in the lists, so it is the first one a scan after the module's update finds.
    testsupport::VirtualAmplifier second (ORVIK_EMULATOR_PATH, ports.path,
                                          { "--unplugged", "--serial", "OG26A0000002", "--fw-version", "1.12.0.0" }, "Orvik Another GO");

    ASSERT_TRUE (waitForLine ("Screen: Connected | OG26A0000001 | 1.12.0.0 -> 1.13.0.189 | 1.06 -> 1.07", 25000)) << log();
    keepScreenshot ("connected-both-due");

    clickUpdateFirmware();
    second.signal (SIGUSR2); // plug in
    ASSERT_TRUE (second.waitUntilPlugged());
    ASSERT_TRUE (waitUntil ([this] { return amplifier->trace().find ("bt download started") != std::string::npos; }, 20000)) << log();
    keepScreenshot ("update-progress-bluetooth", 300);
    ASSERT_TRUE (waitForLine (updatedLine, 120000)) << log();
    keepScreenshot ("firmware-updated-both");

    // The second amplifier was found and asked for its serial number, and for nothing that
    // changes it.
    const auto secondTrace = second.trace();
    EXPECT_NE (secondTrace.find ("RX F0 01 00 00 02 12 F7"), std::string::npos) << "the second amplifier was never scanned\n" << secondTrace;
    EXPECT_EQ (secondTrace.find ("RX F0 53 65 74 46 77 53 74 61 74 75 73"), std::string::npos) << secondTrace; // SetFwStatus
    EXPECT_EQ (secondTrace.find ("RX F0 57 72 69 74 65"), std::string::npos) << secondTrace;                    // WriteFlash

    // The module was switched, flashed and restarted with the file's version; the amplifier was
    // found again and its MCU updated after that.
    const auto trace = amplifier->trace();
    EXPECT_EQ (countOf (trace, setFwStatus2), 1) << trace;
    EXPECT_NE (trace.find ("bt updated to 1.07"), std::string::npos) << trace;
    EXPECT_TRUE (hasLine ("Found device and connected!")) << log();
    EXPECT_TRUE (hasLine ("Updating: 100%")) << log();
    EXPECT_LT (trace.find ("bt updated to 1.07"), trace.rfind ("RX F0 57 72 69 74 65 46 6C 61 73 68")) << "the MCU was written before the module";
    EXPECT_TRUE (hasLine ("Toast: Your firmware is up-to-date.")) << log();
}

TEST_F (WindowUpdateEndToEndTest, CurrentFirmwareEndsOnUpToDateAndLetsTheAmplifierRunOnce)
{
    start ({ "--fw-version", "1.13.0.189", "--bt-version", "1.07" });

    ASSERT_TRUE (waitForLine ("Screen: You're Up-to-Date | ", 25000)) << log();
    keepScreenshot ("up-to-date");

    // Counted before closing: closing the window sends another one.
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    EXPECT_EQ (countOf (amplifier->trace(), setFwStatus1), 1) << amplifier->trace();
    EXPECT_FALSE (hasLine ("Screen: Connected")) << log();
    EXPECT_TRUE (updater->running());
}

TEST_F (WindowUpdateEndToEndTest, AnOrvik40EndsOnWrongDeviceWithTheVideoTutorialButton)
{
    start ({ "--device-name", "Orvik 40" });

    ASSERT_TRUE (waitForLine ("Screen: Wrong Device | ", 25000)) << log();
    keepScreenshot ("wrong-device-orvik-40");

    const auto output = updater->output();
    EXPECT_NE (output.find ("Connected device name:Orvik 40\n"), std::string::npos) << output;
    EXPECT_NE (output.find ("please download the Orvik 40 Firmware Updater |  Download \n"), std::string::npos) << output;
    EXPECT_LT (output.find ("Connected device sn:"), output.find ("Screen: Wrong Device"));
}

TEST_F (WindowUpdateEndToEndTest, AChunkRefusedTwiceEndsOnErrorCode16WithTheAdviceToRunTheUpdaterAgain)
{
    start ({ "--fw-version", "1.12.0.0", "--bt-version", "1.07", "--refuse-chunk-always", "3" });

    ASSERT_TRUE (waitForLine (mcuDueLine, 25000)) << log();
    clickUpdateFirmware();

    ASSERT_TRUE (waitForLine ("Screen: Error Code: 16 | ", 60000)) << log();
    keepScreenshot ("error-code-16");

    EXPECT_TRUE (hasLine (std::string ("Screen: Error Code: 16 | ") + runAgainAdvice + " | Exit & Try Again")) << log();
    EXPECT_TRUE (hasLine ("Toast: Firmware updating failed!")) << log();

    // Chunk 3 was sent twice, and nothing after it.
    EXPECT_EQ (countOf (amplifier->trace(), "RX F0 57 72 69 74 65 46 6C 61 73 68"), 5) << amplifier->trace();

    // The history's record names this updater's version and the window run's log, which the
    // next runs keep for the failure's sake.
    const auto history = logFolder() + "/history.jsonl";
    ASSERT_TRUE (waitUntil ([&] { return countOf (testsupport::readFile (history), "\n") == 1; }, 5000)) << testsupport::readFile (history);
    std::vector<std::string> runLogs;
    for (const auto& entry : std::filesystem::directory_iterator (logFolder()))
        if (entry.path().extension() == ".log")
            runLogs.push_back (entry.path().filename().string());

    ASSERT_EQ (runLogs.size(), 1u);
    EXPECT_NE (testsupport::readFile (history).find ("\"updaterVersion\": \"1.0.0\", \"runLog\": \"" + runLogs.front() + "\"}"), std::string::npos)
        << testsupport::readFile (history);
}

TEST_F (WindowUpdateEndToEndTest, AModulesOwnFailureCodeShowsAsABluetoothErrorNotAsOurCodeOfThatNumber)
{
    // 18 is also our wrong amplifier ("Disconnect other MIDI devices"); from the module it means something else.
    start ({ "--fw-version", "1.12.0.0", "--bt-version", "1.06", "--bt-fail-code", "18" });

    ASSERT_TRUE (waitForLine ("Screen: Connected | OG26A0000001 | 1.12.0.0 -> 1.13.0.189 | 1.06 -> 1.07", 25000)) << log();
    clickUpdateFirmware();

    ASSERT_TRUE (waitForLine ("Screen: Bluetooth Error Code: 18 | ", 60000)) << log();
    keepScreenshot ("bluetooth-error-code-18");

    EXPECT_TRUE (hasLine (std::string ("Screen: Bluetooth Error Code: 18 | ") + moduleAdvice + " | Exit & Try Again")) << log();
    EXPECT_FALSE (hasLine ("Screen: Error Code: 18")) << log();
    EXPECT_TRUE (hasLine ("Toast: Firmware updating failed!")) << log();

    // The run ended with the module: the MCU was never written.
    EXPECT_EQ (countOf (amplifier->trace(), "RX F0 57 72 69 74 65 46 6C 61 73 68"), 0) << amplifier->trace();
}
