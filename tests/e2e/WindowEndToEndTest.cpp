#include "e2e/UpdaterRun.h"
#include "e2e/WindowDriver.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

// The real updater's window under the test suite's X server (xvfb-run), driven with real X
// events and watched through the virtual amplifier's trace and screenshots of the window. Its
// virtual inputs open only once at a time, as on Windows.

namespace
{
using namespace windowtest;
using testsupport::waitUntil;

constexpr const char* identifyProbe = "RX F0 01 00 00 02 12 F7";
constexpr const char* farewell = "RX F0 53 65 74 46 77 53 74 61 74 75 73 01 F7";

// Centre of the initial screen's action button, in window coordinates: x 62..313 and y 178..218
// of the initial view, which starts below the picture at y 222 (checked by the unit tests).

// A point inside the toast's box (32, 550, 311, 60) away from its text and rounded corners.
constexpr int toastX = 44;
constexpr int toastY = 556;

/** True when the trace has a received numbered frame of this kind and command (any slot). */
bool receivedRequest (const std::string& trace, const std::string& kindAndCommand)
{
    // "RX F0 01 <slot> <checksum> <kind> <command> F7": a request without payload.
    std::istringstream lines (trace);

    for (std::string line; std::getline (lines, line);)
        if (line.size() == 18 + kindAndCommand.size() && line.compare (0, 9, "RX F0 01 ") == 0
            && line.compare (15, kindAndCommand.size(), kindAndCommand) == 0 && line.compare (line.size() - 3, 3, " F7") == 0)
            return true;

    return false;
}

class WindowEndToEndTest : public WindowTest
{
protected:

    void startUpdater()
    {
       #ifdef ORVIK_X11_CLOSE_PATH
        // Without a window manager the close-request atoms exist only while some client keeps
        // them, and the updater looks them up only at its start.
        atomKeeper = std::make_unique<testsupport::ChildProcess> (std::vector<std::string> { ORVIK_X11_CLOSE_PATH, "--prepare" },
                                                                  std::vector<std::string> {}, ports / "atoms.log");
        ASSERT_TRUE (waitUntil ([this] { return atomKeeper->output().find ("ready") != std::string::npos; }, 5000));
       #endif

        updater = std::make_unique<testsupport::ChildProcess> (std::vector<std::string> { ORVIK_UPDATER_PATH },
                                                               std::vector<std::string> { "ORVIK_VIRTUAL_MIDI=" + ports.path,
                                                                                          "ORVIK_VIRTUAL_MIDI_EXCLUSIVE=1" },
                                                               ports / "updater.log", ORVIK_BINARY_DIR);
        ASSERT_TRUE (waitUntil ([this] { return ! (window = findWindow()).empty(); }, 15000)) << "no window appeared";

        // Let the first screen job run and paint, then take the window that stayed.
        std::this_thread::sleep_for (std::chrono::milliseconds (700));
        window = findWindow();
        ASSERT_FALSE (window.empty());
    }


    std::unique_ptr<testsupport::ChildProcess> atomKeeper;
    std::string window;
};
} // namespace

TEST_F (WindowEndToEndTest, OpensAt375By667OnTheInitialScreen)
{
    startUpdater();

    const auto geometry = runCommand ("xwininfo -id " + window);
    EXPECT_NE (geometry.find ("Width: 375"), std::string::npos) << geometry;
    EXPECT_NE (geometry.find ("Height: 667"), std::string::npos) << geometry;

    const auto picture = screenshot (window, "initial");

    // The capsule button in its red, and the dark radial background: lighter at the top left
    // corner than at the right.
    EXPECT_TRUE (near (pixelAt (picture, actionButtonX - 100, actionButtonY + 12), 0xe0, 0x20, 0x20));
    const auto topLeft = pixelAt (picture, 2, 2);
    const auto right = pixelAt (picture, 372, 200);
    EXPECT_TRUE (near (topLeft, 0x3c, 0x3c, 0x3c, 4)) << topLeft.red;
    EXPECT_TRUE (near (right, 0x17, 0x17, 0x17, 4)) << right.red;
}

TEST_F (WindowEndToEndTest, PluggingTheAmplifierInStartsTheConnectionWithoutAClick)
{
    startUpdater();
    screenshot (window, "waiting-for-amplifier");

    testsupport::VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path);
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    // Monitoring polls every 2 s; then the probe, a connection, and the name and serial requests.
    ASSERT_TRUE (waitUntil ([&] { return receivedRequest (amplifier.trace(), "02 23"); }, 20000)) << amplifier.trace();

    const auto trace = amplifier.trace();
    const auto probe = trace.find (identifyProbe);
    ASSERT_NE (probe, std::string::npos) << trace;
    EXPECT_TRUE (receivedRequest (trace.substr (probe), "02 11")) << trace;

    // The connected screen: picture of the amplifier, rows, no red "OK. Go Next" capsule.
    ASSERT_TRUE (waitUntil ([this] { return updater->output().find ("Connected device sn:") != std::string::npos; }, 10000));
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    screenshot (window, "connected");
}

TEST_F (WindowEndToEndTest, OkGoNextWithoutAnAmplifierShowsTheToastAndStaysResponsive)
{
    startUpdater();

    const auto before = screenshot (window, "before-click");
    ASSERT_TRUE (near (pixelAt (before, actionButtonX, actionButtonY - 12), 0xe0, 0x20, 0x20)) << "the action button is not where expected";
    EXPECT_FALSE (near (pixelAt (before, toastX, toastY), 0x40, 0x40, 0x40, 3));

    runCommand ("xdotool mousemove --window " + window + " " + std::to_string (actionButtonX) + " " + std::to_string (actionButtonY)
                + " click 1");

    // The toast's grey box appears within its 3 s.
    std::string withToast;
    ASSERT_TRUE (waitUntil ([&]
                            {
                                withToast = screenshot (window, "toast-no-amplifier");
                                return near (pixelAt (withToast, toastX, toastY), 0x40, 0x40, 0x40, 3);
                            },
                            5000));

    // ...and goes again, leaving the initial screen with its button.
    ASSERT_TRUE (waitUntil ([&] { return ! near (pixelAt (screenshot (window, "after-toast"), toastX, toastY), 0x40, 0x40, 0x40, 3); },
                            8000));
    EXPECT_TRUE (updater->running());

    // A second click works the same way: the window still responds.
    runCommand ("xdotool mousemove --window " + window + " " + std::to_string (actionButtonX) + " " + std::to_string (actionButtonY)
                + " click 1");
    EXPECT_TRUE (waitUntil ([&] { return near (pixelAt (screenshot (window, "toast-again"), toastX, toastY), 0x40, 0x40, 0x40, 3); },
                            5000));
}

#ifdef ORVIK_X11_CLOSE_PATH
TEST_F (WindowEndToEndTest, ClosingWhileConnectedSaysGoodbyeToTheAmplifierAndExits)
{
    testsupport::VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path);
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    startUpdater();

    ASSERT_TRUE (waitUntil ([this] { return updater->output().find ("Connected device sn:") != std::string::npos; }, 20000))
        << updater->output();
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    screenshot (window, "connected-before-close");
    EXPECT_EQ (amplifier.trace().find (farewell), std::string::npos);

    ASSERT_EQ (std::system ((std::string ("'") + ORVIK_X11_CLOSE_PATH + "' '" + windowName + "'").c_str()), 0);

    ASSERT_TRUE (updater->wait (15000)) << "the updater did not exit";
    EXPECT_EQ (updater->exitStatus, 0);
    EXPECT_TRUE (waitUntil ([&] { return testsupport::countOf (amplifier.trace(), farewell) == 1; }, 3000)) << amplifier.trace();
}
#endif

#ifdef ORVIK_X11_CLOSE_PATH
TEST_F (WindowEndToEndTest, ClosingWhileTheAmplifierIsIdentifiedClosesAtOnceAndSaysNoFarewell)
{
    // The bootloader stays silent: identification waits 3 s for "GetFwStatus". The window is
    // closed during that wait, while the amplifier's mode is not known yet.
    testsupport::VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--silent-bootloader" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    startUpdater();

    const std::string getFwStatus = "RX F0 47 65 74 46 77 53 74 61 74 75 73 F7";
    ASSERT_TRUE (waitUntil ([&] { return amplifier.trace().find (getFwStatus) != std::string::npos; }, 20000)) << amplifier.trace();

    ASSERT_EQ (std::system ((std::string ("'") + ORVIK_X11_CLOSE_PATH + "' '" + windowName + "'").c_str()), 0);
    const auto pressed = std::chrono::steady_clock::now();

    // The message thread is free, so the close is handled now, not after the wait.
    EXPECT_TRUE (waitUntil ([this] { return findWindow().empty(); }, 2000)) << "the window stayed while the amplifier was identified";
    EXPECT_LT (std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds (2500));

    ASSERT_TRUE (updater->wait (15000)) << "the updater did not exit";
    EXPECT_EQ (updater->exitStatus, 0);

    // The identification's late result was dropped, and nothing was told to the amplifier.
    EXPECT_EQ (updater->output().find ("Identification failed"), std::string::npos) << updater->output();
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (amplifier.trace().find (farewell), std::string::npos) << amplifier.trace();
}
#endif

TEST_F (WindowEndToEndTest, AnOrvikMiniEndsOnTheWrongDeviceScreen)
{
    testsupport::VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--device-name", "Orvik MINI" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    startUpdater();

    ASSERT_TRUE (waitUntil ([this] { return updater->output().find ("Connected device sn:") != std::string::npos; }, 20000))
        << updater->output();
    EXPECT_NE (updater->output().find ("Connected device name:Orvik MINI\n"), std::string::npos);
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));

    // The firmware versions are never asked for, and the red "Download" capsule is shown.
    EXPECT_EQ (amplifier.trace().find ("RX F0 47 65 74 46 77 49 6E 66 6F F7"), std::string::npos) << amplifier.trace();
    const auto picture = screenshot (window, "wrong-device");
    EXPECT_TRUE (near (pixelAt (picture, actionButtonX - 100, actionButtonY + 12), 0xe0, 0x20, 0x20));

    // The white error badge over the picture's lower right corner (hero 75..300 x 40..222).
    EXPECT_TRUE (near (pixelAt (picture, 300 - 60 + 24, 222 - 50 + 6), 0xff, 0xff, 0xff, 30));
}

TEST_F (WindowEndToEndTest, TheTroubleshootingLinkOpensThePageWithoutThePicture)
{
    startUpdater();
    const auto before = screenshot (window, "before-troubleshooting");
    const Colour pictureArea = pixelAt (before, 187, 130);

    // "Troubleshooting" lies 43 pixels below the action button (y 483..523 of the window).
    runCommand ("xdotool mousemove --window " + window + " 187 503 click 1");

    ASSERT_TRUE (waitUntil ([&]
                            {
                                const auto picture = screenshot (window, "troubleshooting");
                                return ! near (pixelAt (picture, 187, 130), pictureArea.red, pictureArea.green, pictureArea.blue, 2);
                            },
                            5000));
    EXPECT_TRUE (updater->running());
}

TEST_F (WindowEndToEndTest, AnAmplifierThatStopsAnsweringEndsOnTheFailedScreenInsteadOfCrashing)
{
    struct Case
    {
        const char* option;
        bool nameAndSerialRead;
    };

    for (const auto& each : { Case { "--silent-frames", false }, Case { "--silent-bootloader", true } })
    {
        SCOPED_TRACE (each.option);
        testsupport::TemporaryFolder folder;
        testsupport::VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, folder.path, { each.option });
        ASSERT_TRUE (amplifier.waitUntilPlugged());

        testsupport::ChildProcess run ({ ORVIK_UPDATER_PATH },
                                       { "ORVIK_VIRTUAL_MIDI=" + folder.path, "ORVIK_VIRTUAL_MIDI_EXCLUSIVE=1", "ORVIK_TRACE_SCREENS=1" },
                                       folder / "updater.log", ORVIK_BINARY_DIR);
        ASSERT_TRUE (waitUntil ([&] { return run.output().find ("Identification failed") != std::string::npos; }, 25000))
            << run.output();
        EXPECT_EQ (run.output().find ("Connected device sn:") != std::string::npos, each.nameAndSerialRead) << run.output();

        // Our own code with its advice: nothing was changed, check the connection and try again.
        ASSERT_TRUE (waitUntil ([&] { return run.output().find ("Screen: Error Code: -20 | The Orvik GO could not be identified; nothing was changed.")
                                             != std::string::npos; },
                                5000))
            << run.output();

        std::this_thread::sleep_for (std::chrono::milliseconds (1000));
        EXPECT_TRUE (run.running());

        const auto id = findWindow();
        ASSERT_FALSE (id.empty());
        const auto picture = screenshot (id, std::string ("identification-failed") + each.option);
        EXPECT_TRUE (near (pixelAt (picture, 300 - 60 + 24, 222 - 50 + 6), 0xff, 0xff, 0xff, 30)) << "no error badge";

        // Still responsive: "Exit & Try Again" ends the program.
        clickAt (id, actionButtonX, actionButtonY);
        EXPECT_TRUE (run.wait (10000)) << "the window did not react to \"Exit & Try Again\"";
        EXPECT_EQ (run.exitStatus, 0);
    }
}

#ifdef ORVIK_X11_CLOSE_PATH
TEST_F (WindowEndToEndTest, ClosingWhileAConnectionAttemptScansStillExits)
{
    // An amplifier that ignores the probe keeps the attempt's scan waiting for an answer.
    testsupport::VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--silent-probe" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    startUpdater();

    // Let the first monitoring scans pass, then click "OK. Go Next" and close during the scan.
    ASSERT_TRUE (waitUntil ([&] { return testsupport::countOf (amplifier.trace(), identifyProbe) >= 1; }, 10000));
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    const auto probesBefore = testsupport::countOf (amplifier.trace(), identifyProbe);

    runCommand ("xdotool mousemove --window " + window + " " + std::to_string (actionButtonX) + " " + std::to_string (actionButtonY)
                + " click 1");
    ASSERT_TRUE (waitUntil ([&] { return testsupport::countOf (amplifier.trace(), identifyProbe) > probesBefore; }, 5000));
    screenshot (window, "connecting");

    ASSERT_EQ (std::system ((std::string ("'") + ORVIK_X11_CLOSE_PATH + "' '" + windowName + "'").c_str()), 0);
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE (updater->wait (15000)) << "the updater hung while closing during a scan";
    EXPECT_LE (std::chrono::steady_clock::now() - pressed, std::chrono::seconds (5));
    EXPECT_EQ (updater->exitStatus, 0);
}
#endif
