// The console operations over the system's MIDI: the real updater, without virtual ports, on
// the ALSA sequencer against the virtual amplifier offered as a sequencer client. This is the
// path a user with a real amplifier runs. scripts/test-alsa-vm.sh runs these tests inside a
// throwaway virtual machine with snd-seq loaded; without /dev/snd/seq they are skipped.

#include "alsa/SequencerTest.h"
#include "e2e/UpdaterRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

using alsatest::SequencerAmplifier;
using testsupport::ChildProcess;
using testsupport::TemporaryFolder;

namespace
{
const std::string embeddedImage = e2e::embeddedImagePath();
using e2e::writeTestImage;

/** Runs the real updater on the system's MIDI; its output goes to a file in folder. */
e2e::UpdaterRun runUpdater (const TemporaryFolder& folder, const std::vector<std::string>& options, int timeoutMs = 240000)
{
    return e2e::runUpdaterWith ({}, folder.path, options, timeoutMs);
}

const std::vector<std::string> scanLines { "Found MIDI IN device:Orvik GO", "Start this MIDI input device",
                                           "Found MIDI OUT device:Orvik GO", "This MIDI Out device is available",
                                           "1 device(s) found" };

std::vector<std::string> afterScan (std::vector<std::string> lines)
{
    lines.insert (lines.begin(), scanLines.begin(), scanLines.end());
    return lines;
}

class SequencerConsole : public alsatest::SequencerTest
{
protected:
    void SetUp() override
    {
        alsatest::SequencerTest::SetUp();

        if (! sequencerPresent())
            return;

        ::unsetenv ("ORVIK_VIRTUAL_MIDI"); // the system's MIDI, as a user's updater has it
    }

    TemporaryFolder folder;
};

/** The resident memory of a running process in KiB (VmRSS), or -1 once it has gone. */
long residentKiB (pid_t process)
{
    std::ifstream status ("/proc/" + std::to_string (process) + "/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::atol (line.c_str() + 6);

    return -1;
}

class SequencerConsoleSplitReplies : public SequencerConsole,
                                     public ::testing::WithParamInterface<int>
{
};
} // namespace

//==============================================================================
TEST_F (SequencerConsole, VersionFindsTheAmplifierByPortNameAndProbe)
{
    SequencerAmplifier amplifier (folder, { "--serial", "K7C0000042", "--fw-version", "1.12.3.4" });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto run = runUpdater (folder, { "--version" });

    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitStatus, 0);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Serial Number: K7C0000042",
                                                                      "MCU Firmware Version: 1.12.3.4",
                                                                      "Bluetooth Firmware Version: 1.06" })))
        << run.output;
    EXPECT_EQ (testsupport::countOf (amplifier.trace(), "RX F0 01 00 00 02 12 F7\n"), 1) << amplifier.trace();
}

TEST_F (SequencerConsole, BatteryPrintsTheRecord)
{
    SequencerAmplifier amplifier (folder, { "--battery", "3712,1201,27.5" });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto run = runUpdater (folder, { "--battery" });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Battery Voltage: 3712",
                                                                      "Battery Temperature ADC: 1201",
                                                                      "Battery Temperature: 27.5" })))
        << run.output;
}

TEST_F (SequencerConsole, ResetResetsTheBluetoothModuleThenTheMcu)
{
    SequencerAmplifier amplifier (folder);
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto run = runUpdater (folder, { "--reset" });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "BT Module Factory Reset completed!", "MCU Factory Reset completed!" })))
        << run.output;
}

TEST_F (SequencerConsole, NoAmplifierOnTheSequencerIsNoDeviceFound)
{
    const auto run = runUpdater (folder, { "--battery" });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "No device found" })) << run.output;
    EXPECT_EQ (run.output.find ("Found MIDI OUT device:Orvik GO"), std::string::npos) << run.output;
}

TEST_F (SequencerConsole, AnUnrelatedClientIsListedButReceivesNothing)
{
    // Started first, so it stands before the amplifier in the port lists.
    SequencerAmplifier synth (folder, {}, "Practice Synth");
    ASSERT_TRUE (synth.waitUntilPlugged()) << synth.trace();
    SequencerAmplifier amplifier (folder);
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto run = runUpdater (folder, { "--battery" });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Found MIDI IN device:Practice Synth",
                                                          "Found MIDI IN device:Orvik GO",
                                                          "Start this MIDI input device",
                                                          "Found MIDI OUT device:Practice Synth",
                                                          "Found MIDI OUT device:Orvik GO",
                                                          "This MIDI Out device is available",
                                                          "1 device(s) found",
                                                          "Battery Voltage: 3700" }))
        << run.output;
    EXPECT_EQ (testsupport::countOf (run.output, "This MIDI Out device is available"), 1) << run.output;
    EXPECT_EQ (synth.trace().find ("RX "), std::string::npos) << synth.trace();
}

TEST_F (SequencerConsole, TwoAmplifiersArePairedInputToOutputAndOnlyTheFirstIsUsed)
{
    SequencerAmplifier first (folder, { "--identity", "4F470101", "--serial", "FIRST0000001" }, "Orvik GO");
    ASSERT_TRUE (first.waitUntilPlugged()) << first.trace();
    SequencerAmplifier second (folder, { "--identity", "4F470202", "--serial", "SECOND000002" }, "Orvik GO 2");
    ASSERT_TRUE (second.waitUntilPlugged()) << second.trace();

    const auto run = runUpdater (folder, { "--version" });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Found MIDI OUT device:Orvik GO", "This MIDI Out device is available",
                                                          "Found MIDI OUT device:Orvik GO 2", "This MIDI Out device is available",
                                                          "2 device(s) found", "Serial Number: FIRST0000001" }))
        << run.output;
    // Each heard exactly one probe; only the first was asked anything after it.
    EXPECT_EQ (testsupport::countOf (first.trace(), "RX F0 01 00 00 02 12 F7\n"), 1) << first.trace();
    EXPECT_GT (testsupport::countOf (first.trace(), "RX "), 1) << first.trace();
    EXPECT_EQ (testsupport::countOf (second.trace(), "RX "), 1) << second.trace();
}

// On the sequencer two amplifiers of one model carry one port name, and one that re-enumerates
// may come back listed after the other: the updater refuses before it switches either.
TEST_F (SequencerConsole, TwoAmplifiersOfOneModelAreRefusedBeforeAnythingIsWritten)
{
    const auto image = writeTestImage (folder, 3000);
    SequencerAmplifier first (folder, {}, "Orvik GO", "first");
    ASSERT_TRUE (first.waitUntilPlugged()) << first.trace();
    SequencerAmplifier second (folder, { "--status", "0" }, "Orvik GO", "second");   // left by an interrupted run
    ASSERT_TRUE (second.waitUntilPlugged()) << second.trace();

    const auto run = runUpdater (folder, { "--path", image });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "2 device(s) found", "Firmware upgrade failed! Error code is 18" }))
        << run.output;
    EXPECT_NE (run.output.find ("disconnect the other amplifier"), std::string::npos) << run.output;

    // Neither was switched or written: no SetFwStatus, no WriteFlash.
    for (const auto* amplifier : { &first, &second })
    {
        EXPECT_EQ (amplifier->trace().find ("RX F0 53 65 74 46 77 53 74 61 74 75 73"), std::string::npos) << amplifier->trace();
        EXPECT_EQ (amplifier->trace().find ("RX F0 57 72 69 74 65 46 6C 61 73 68"), std::string::npos) << amplifier->trace();
    }
}

//==============================================================================
// The kernel hands a long SysEx over in pieces (a USB-MIDI amplifier's 310 bytes arrive as
// 256 + 54); the updater must join them up to F7, in pieces smaller still. (Below about 7 bytes a
// long reply outgrows the updater's sequencer input pool of 200 cells, which the kernel's driver
// never comes near.)
TEST_P (SequencerConsoleSplitReplies, RepliesCutIntoEventsAreJoinedAgain)
{
    SequencerAmplifier amplifier (folder, { "--split-sysex", std::to_string (GetParam()), "--serial", "SPLIT0000000000000000007",
                                            "--fw-version", "1.12.3.4", "--bt-version", "1.07" });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto run = runUpdater (folder, { "--version" });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Serial Number: SPLIT0000000000000000007",
                                                                      "MCU Firmware Version: 1.12.3.4",
                                                                      "Bluetooth Firmware Version: 1.07" })))
        << run.output;
}

INSTANTIATE_TEST_SUITE_P (EventSizes, SequencerConsoleSplitReplies, ::testing::Values (7, 16, 64));

//==============================================================================
TEST_F (SequencerConsole, AChunkRefusedTwiceFailsWithCode16)
{
    const auto image = writeTestImage (folder, 3000);
    SequencerAmplifier amplifier (folder, { "--status", "0", "--refuse-chunk-always", "2" });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto run = runUpdater (folder, { "--path", image });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Updating: 8%", "Firmware upgrade failed! Error code is 16" })) << run.output;
    EXPECT_EQ (run.output.find ("Firmware upgraded!"), std::string::npos);
    EXPECT_EQ (amplifier.trace().find ("RX F0 53 65 74 46 77 53 74 61 74 75 73 01 F7"), std::string::npos); // no SetFwStatus 1
}

TEST_F (SequencerConsole, AnAmplifierUnpluggedMidUpdateEndsInCode16)
{
    const auto image = writeTestImage (folder, 20000);
    SequencerAmplifier amplifier (folder, { "--status", "0", "--unplug-at-chunk", "10" });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto run = runUpdater (folder, { "--path", image });

    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitStatus, 0);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Firmware upgrade failed! Error code is 16" })) << run.output;
    EXPECT_EQ (run.output.find ("Firmware upgraded!"), std::string::npos);
}

// The whole road with the real waits: status, update mode and re-enumeration as a new client,
// every chunk of the embedded-size image (one of them refused once), status 1 and the second
// re-enumeration, with replies in the 256-byte pieces of the kernel's USB-MIDI driver.
TEST_F (SequencerConsole, AFullSizeUpdateSurvivesReenumerationAndTheFlashEqualsTheImage)
{
    SequencerAmplifier amplifier (folder, { "--save-flash", folder / "flash.bin", "--split-sysex", "256", "--refuse-chunk", "7" });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto run = runUpdater (folder, { "--path", embeddedImage });

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Set FW Status as 0", "Got FW Info:", "Updating: 50%",
                                                                      "Updating: 100%", "Firmware upgraded!" })))
        << run.output.substr (0, 3000);

    const auto flash = testsupport::readFile (folder / "flash.bin");
    EXPECT_EQ (flash.size(), 750941u);
    EXPECT_TRUE (flash == testsupport::readFile (embeddedImage));

    // Each re-enumeration brought the amplifier back as a new client.
    const auto clients = amplifier.clientNumbers();
    EXPECT_EQ (clients.size(), 2u) << amplifier.trace().substr (0, 2000);
    EXPECT_EQ (std::set<int> (clients.begin(), clients.end()).size(), clients.size());

    const auto versions = runUpdater (folder, { "--version" });
    EXPECT_NE (versions.output.find ("MCU Firmware Version: 1.13.0.189\n"), std::string::npos) << versions.output;
}

//==============================================================================
// An amplifier that starts a SysEx message and never ends it: the system's MIDI layer would
// assemble it without limit. The updater drops it past its bound and opens the ports afresh,
// so its memory stays flat while the amplifier keeps sending for the whole run.
TEST_F (SequencerConsole, AnEndlessSysExCostsBoundedMemoryAndTheRunSaysWhatHappened)
{
    SequencerAmplifier amplifier (folder, { "--endless-sysex" });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    // The first request after the probe, the model check's device-name request, starts the
    // endless message and waits its 1 s for an answer that never comes; the later requests go
    // out on fresh ports. Whether their answers get through the flood depends on the receiver's
    // sequencer pool, so either outcome is fine for each reset.
    ChildProcess updater ({ ORVIK_UPDATER_PATH, "--reset" }, {}, folder / "updater.log");
    long atStart = -1, peak = -1;

    while (! updater.wait (0))
    {
        const auto now = residentKiB (updater.processId());

        if (atStart < 0 && updater.output().find ("1 device(s) found") != std::string::npos)
            atStart = now;

        peak = std::max (peak, now);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        ASSERT_LT (peak, 512 * 1024) << "runaway memory";
    }

    const auto output = updater.output();
    EXPECT_EQ (updater.exitStatus, 0) << output;
    EXPECT_NE (amplifier.trace().find ("endless sysex started"), std::string::npos) << amplifier.trace();
    EXPECT_TRUE (e2e::containsLinesInOrder (output, afterScan ({ "The amplifier sent a SysEx message longer than 65536 bytes; "
                                                                  "it was dropped and the MIDI ports were opened again" })))
        << output << "\namplifier:\n" << amplifier.trace() << "\nresident memory " << atStart << " KiB, at most " << peak << " KiB";

    for (const std::string reset : { "BT Module", "MCU" })
        EXPECT_TRUE (output.find (reset + " Factory Reset completed!\n") != std::string::npos
                     || output.find (reset + " Factory Reset failed!\n") != std::string::npos)
            << output;

    // The amplifier went on sending at up to 2 MB/s for the whole run; the updater kept no more
    // than a few bounded buffers of it. (Without the bound it grew by about 9 MB here.)
    ASSERT_GT (atStart, 0) << output;
    EXPECT_LT (peak - atStart, 4 * 1024) << "resident memory grew from " << atStart << " KiB to " << peak << " KiB";
}
