// The console operations against the amplifier as a real USB-MIDI device: the virtual amplifier
// is a USB gadget on one of dummy_hcd's device controllers, the machine's own USB host side
// enumerates it with the kernel's USB-MIDI driver (port "Orvik GO MIDI 1" of card "Orvik GO"),
// and the real updater uses the system's MIDI on top of it. Every SysEx message crosses the
// bus as USB-MIDI event packets of three bytes, and every re-enumeration removes the card and
// makes it again. scripts/test-usb-vm.sh runs these tests inside a throwaway virtual machine.

#include "e2e/UpdaterRun.h"
#include "usb/UsbTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <string>
#include <vector>

using testsupport::TemporaryFolder;
using usbtest::UsbAmplifier;

namespace
{
const std::string port = usbtest::hostPortName();
const std::string probe = "RX F0 01 00 00 02 12 F7\n";
const std::string setFwStatus1 = "RX F0 53 65 74 46 77 53 74 61 74 75 73 01 F7";

e2e::UpdaterRun runUpdater (const TemporaryFolder& folder, const std::vector<std::string>& options, int timeoutMs = 240000)
{
    return e2e::runUpdaterWith ({}, folder.path, options, timeoutMs);
}

/** The lines of a run that found the amplifier by its USB port, with lines after them. The
    gadget's own device-side port ("f_midi") and "Midi Through" are listed but never opened. */
std::vector<std::string> afterScan (std::vector<std::string> lines)
{
    const std::vector<std::string> scan { "Found MIDI IN device:" + port, "Start this MIDI input device", "Found MIDI OUT device:" + port,
                                          "This MIDI Out device is available", "1 device(s) found" };
    lines.insert (lines.begin(), scan.begin(), scan.end());
    return lines;
}

std::string tail (const std::string& text, size_t bytes = 3000)
{
    return text.size() > bytes ? text.substr (text.size() - bytes) : text;
}

class UsbConsole : public usbtest::UsbTest
{
};

/** One console run against one USB amplifier. */
struct UsbCase
{
    const char* name;
    std::vector<std::string> amplifierOptions;
    std::vector<std::string> updaterOptions;   ///< "{image}" stands for a test image of imageBytes
    std::vector<std::string> expectedLines;    ///< after the scan lines, in order
    int imageBytes = 0;                        ///< 0: no image
    bool flashEqualsImage = false;
    bool startsTheImage = false;               ///< "SetFwStatus" 1 must reach the amplifier, or must not
};

void PrintTo (const UsbCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class UsbConsoleCases : public UsbConsole, public ::testing::WithParamInterface<UsbCase>
{
};

const UsbCase cases[] = {
    { "Version", { "--serial", "K7C0000042", "--fw-version", "1.12.3.4" }, { "--version" },
      { "Serial Number: K7C0000042", "MCU Firmware Version: 1.12.3.4", "Bluetooth Firmware Version: 1.06" } },
    { "Battery", { "--battery", "3712,1201,27.5" }, { "--battery" },
      { "Battery Voltage: 3712", "Battery Temperature ADC: 1201", "Battery Temperature: 27.5" } },
    { "Reset", {}, { "--reset" }, { "BT Module Factory Reset completed!", "MCU Factory Reset completed!" } },
    { "AChunkRefusedTwiceIsCode16", { "--status", "0", "--refuse-chunk-always", "2" }, { "--path", "{image}" },
      { "Updating: 8%", "Firmware upgrade failed! Error code is 16" }, 3000, false, false },
    { "AnUnplugMidWriteIsCode16", { "--status", "0", "--unplug-at-chunk", "10" }, { "--path", "{image}" },
      { "Firmware upgrade failed! Error code is 16" }, 20000, false, false },
    // Acknowledgements that are not the awaited one: skipped, and the update succeeds.
    { "StaleAndDuplicateAcknowledgements", { "--stale-ack", "3", "--duplicate-ack", "5", "--stale-ack", "40" }, { "--path", "{image}" },
      { "Set FW Status as 0", "Updating: 100%", "Firmware upgraded!" }, 80 * 256, true, true },
    // Junk before every reply (notes, stray bytes, frames for other slots, stale statuses).
    { "NoiseAroundEveryReply", { "--noise", "--serial", "K7C0000042" }, { "--version" },
      { "Serial Number: K7C0000042", "MCU Firmware Version: 1.12.0.0" } },
};
} // namespace

TEST_P (UsbConsoleCases, RunsAsOnEveryOtherTransport)
{
    const auto& testCase = GetParam();
    auto amplifierOptions = testCase.amplifierOptions;
    const auto flash = folder / "flash.bin";
    std::string image;

    if (testCase.imageBytes > 0)
    {
        image = e2e::writeTestImage (folder, testCase.imageBytes);
        amplifierOptions.insert (amplifierOptions.end(), { "--save-flash", flash });
    }

    UsbAmplifier amplifier (folder, amplifierOptions);
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    std::vector<std::string> options;

    for (const auto& option : testCase.updaterOptions)
        options.push_back (option == "{image}" ? image : option);

    const auto run = runUpdater (folder, options);

    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitStatus, 0);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan (testCase.expectedLines)))
        << tail (run.output) << "\namplifier:\n" << tail (amplifier.trace());
    EXPECT_EQ (testsupport::countOf (amplifier.trace(), probe), 1) << "one identify probe, on the amplifier's own port only";

    if (testCase.imageBytes > 0)
    {
        EXPECT_EQ (run.output.find ("Firmware upgraded!") != std::string::npos, testCase.flashEqualsImage) << tail (run.output);
        EXPECT_EQ (amplifier.trace().find (setFwStatus1) != std::string::npos, testCase.startsTheImage) << tail (amplifier.trace());
        amplifier.stop();

        if (testCase.flashEqualsImage)
        {
            EXPECT_TRUE (testsupport::readFile (flash) == testsupport::readFile (image)) << "the flash differs from the image";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (OverUsb, UsbConsoleCases, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<UsbCase>& each) { return std::string (each.param.name); });

TEST_F (UsbConsole, NoAmplifierOnTheBusIsNoDeviceFound)
{
    const auto run = runUpdater (folder, { "--battery" });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "No device found" })) << run.output;
}

// The whole road with the real waits: the switch to update mode and a USB re-enumeration as
// another product, every chunk of the embedded-size image (one of them refused once), status 1
// and the re-enumeration of the new firmware. Each time the host's driver removes the card and
// makes it anew.
TEST_F (UsbConsole, AFullSizeUpdateFollowsTheAmplifierThroughBothReenumerationsAndTheFlashEqualsTheImage)
{
    const auto flash = folder / "flash.bin";
    const auto image = e2e::embeddedImagePath();
    UsbAmplifier amplifier (folder, { "--save-flash", flash, "--refuse-chunk", "7", "--usb-serial", "OG26A0000001",
                                      "--usb-update-pid", "0002" });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto run = runUpdater (folder, { "--path", image });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Set FW Status as 0", "Got FW Info:", "Updating: 50%",
                                                                      "Updating: 100%", "Firmware upgraded!" })))
        << tail (run.output) << "\namplifier:\n" << tail (amplifier.trace());
    EXPECT_EQ (amplifier.hostCards().size(), 3u) << "plugged, back in update mode, back with the new firmware\n"
                                                 << tail (amplifier.trace());

    const auto versions = runUpdater (folder, { "--version" });
    EXPECT_NE (versions.output.find ("MCU Firmware Version: 1.13.0.189\n"), std::string::npos) << versions.output;

    amplifier.stop();
    const auto flashed = testsupport::readFile (flash);
    EXPECT_EQ (flashed.size(), 750941u);
    EXPECT_TRUE (flashed == testsupport::readFile (image));
}

// Another USB-MIDI device plugged in while the amplifier is away takes the amplifier's card
// number, so the amplifier comes back as another card, with another sequencer client: the
// updater follows it by its port name all the same, and leaves the other device alone.
TEST_F (UsbConsole, AnAmplifierThatComesBackAsAnotherCardIsFollowed)
{
    const auto flash = folder / "flash.bin";
    const auto image = e2e::writeTestImage (folder, 40 * 256);
    UsbAmplifier amplifier (folder, { "--save-flash", flash, "--reenumerate-ms", "3000" }, 0);
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();
    UsbAmplifier synth (folder, { "--name", "Practice Synth", "--unplugged" }, 1);

    testsupport::ChildProcess updater ({ ORVIK_UPDATER_PATH, "--path", image }, {}, folder / "updater.log");
    ASSERT_TRUE (testsupport::waitUntil ([&] { return amplifier.trace().find ("unplugged") != std::string::npos; }, 30000))
        << updater.output();
    synth.signal (SIGUSR2);
    ASSERT_TRUE (synth.waitUntilPlugged()) << synth.trace();
    ASSERT_TRUE (updater.wait (120000));

    const auto output = updater.output();
    EXPECT_TRUE (e2e::containsLinesInOrder (output, afterScan ({ "Set FW Status as 0", "Updating: 100%", "Firmware upgraded!" })))
        << tail (output) << "\namplifier:\n" << tail (amplifier.trace());

    const auto cards = amplifier.hostCards();
    ASSERT_EQ (cards.size(), 3u) << tail (amplifier.trace());
    EXPECT_NE (cards[1], cards[0]) << "the other device did not take the amplifier's card number";
    EXPECT_EQ (synth.trace().find ("RX "), std::string::npos) << synth.trace();

    amplifier.stop();
    EXPECT_TRUE (testsupport::readFile (flash) == testsupport::readFile (image));
}

/** The lines of what an amplifier received, in order. */
std::vector<std::string> receivedLines (const std::string& trace)
{
    std::vector<std::string> received;

    for (size_t start = 0; start < trace.size();)
    {
        const auto end = std::min (trace.find ('\n', start), trace.size());

        if (trace.compare (start, 3, "RX ") == 0)
            received.push_back (trace.substr (start, end - start));

        start = end + 1;
    }

    return received;
}

// Two amplifiers of one model on the bus carry one port name, and nothing the bootloader says
// tells them apart, but each is plugged into its own USB port: the updater follows the one it
// switched by where it is plugged in, through a re-enumeration slow enough for every port of the
// other one to be looked at many times, and the other one hears nothing but discovery's probe,
// whether it waits in update mode or runs its firmware.
TEST_F (UsbConsole, OfTwoAmplifiersOfOneModelTheSwitchedOneIsFollowedByItsUsbPortAndTheOtherIsLeftAlone)
{
    for (const auto* otherStatus : { "0", "1" })
    {
        SCOPED_TRACE (std::string ("the other amplifier's firmware status: ") + otherStatus);
        const TemporaryFolder each;
        const auto flash = each / "flash.bin";
        const auto image = e2e::writeTestImage (each, 40 * 256);
        UsbAmplifier switched (each, { "--serial", "FIRST0000001", "--save-flash", flash, "--reenumerate-ms", "3000" }, 0);
        ASSERT_TRUE (switched.waitUntilPlugged()) << switched.trace();
        UsbAmplifier other (each, { "--serial", "SECOND000002", "--status", otherStatus }, 1);
        ASSERT_TRUE (other.waitUntilPlugged()) << other.trace();

        const auto logs = each / "logs";
        const auto run = e2e::runUpdaterWith ({ "ORVIK_LOG_FOLDER=" + logs }, each.path, { "--path", image }, 240000);

        ASSERT_TRUE (run.finished);
        EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "2 device(s) found", "Set FW Status as 0", "Updating: 100%", "Firmware upgraded!" }))
            << tail (run.output) << "\namplifier:\n" << tail (switched.trace());
        EXPECT_EQ (receivedLines (other.trace()), std::vector<std::string> { probe.substr (0, probe.size() - 1) }) << other.trace();

        // Where each one is, as the system says: one USB controller's bus each.
        const auto log = testsupport::runLogsIn (logs);
        for (const auto* location : { "USB location usb1/1-1", "USB location usb2/2-1" })
            EXPECT_NE (log.find (location), std::string::npos) << location << " in\n" << log;

        switched.stop();
        EXPECT_TRUE (testsupport::readFile (flash) == testsupport::readFile (image));
    }
}

// A second amplifier of the model plugged in while the switched one is away is never opened: it
// is not where the switched one is plugged in.
TEST_F (UsbConsole, ASecondAmplifierPluggedInWhileTheFirstIsAwayReceivesNothing)
{
    const auto flash = folder / "flash.bin";
    const auto image = e2e::writeTestImage (folder, 40 * 256);
    UsbAmplifier switched (folder, { "--serial", "FIRST0000001", "--save-flash", flash, "--reenumerate-ms", "3000" }, 0);
    ASSERT_TRUE (switched.waitUntilPlugged()) << switched.trace();
    UsbAmplifier second (folder, { "--serial", "SECOND000002", "--unplugged" }, 1);

    testsupport::ChildProcess updater ({ ORVIK_UPDATER_PATH, "--path", image }, {}, folder / "updater.log");
    ASSERT_TRUE (testsupport::waitUntil ([&] { return switched.trace().find ("unplugged") != std::string::npos; }, 30000))
        << updater.output();
    second.signal (SIGUSR2);
    ASSERT_TRUE (second.waitUntilPlugged()) << second.trace();
    ASSERT_TRUE (updater.wait (120000));

    const auto output = updater.output();
    EXPECT_TRUE (e2e::containsLinesInOrder (output, afterScan ({ "Set FW Status as 0", "Updating: 100%", "Firmware upgraded!" })))
        << tail (output) << "\namplifier:\n" << tail (switched.trace());
    EXPECT_TRUE (receivedLines (second.trace()).empty()) << second.trace();

    switched.stop();
    EXPECT_TRUE (testsupport::readFile (flash) == testsupport::readFile (image));
}
