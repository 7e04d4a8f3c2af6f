// The console operations, run as the real updater against the virtual amplifier.

#include "e2e/UpdaterRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using testsupport::TemporaryFolder;
using testsupport::VirtualAmplifier;

namespace
{
// Two tests below pass this image to --path and have its size, 750941 bytes, written into their
// checks, and one of them also its version, 1.13.0.189. An image of another size or version needs
// those numbers changed too.
const std::string embeddedImage = e2e::embeddedImagePath();
using e2e::writeTestImage;

/** Starts the amplifier with options and waits until it is plugged in. */
std::unique_ptr<VirtualAmplifier> plugIn (const TemporaryFolder& ports, std::vector<std::string> options = {})
{
    // The amplifier puts its ports under ports.path, and the updater has to be run with the same
    // path to find them.
    auto amplifier = std::make_unique<VirtualAmplifier> (ORVIK_EMULATOR_PATH, ports.path, std::move (options));
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and do
    // not compile in a function that returns one. After a timeout the caller still gets a valid
    // pointer, and the test goes on as failed.
    EXPECT_TRUE (amplifier->waitUntilPlugged());
    // The caller must keep the pointer for the whole test, as the amplifier lives no longer than
    // it. Declared after the TemporaryFolder, it is destroyed before it.
    return amplifier;
}

// The last line holds a count, so this prefix only fits runs with a single matching amplifier. The
// test with two devices writes out its own lines.
const std::vector<std::string> scanPrefix { "Found MIDI OUT device:Orvik GO", "This MIDI Out device is available", "1 device(s) found" };

// Puts the scan's lines in front of those a test expects, so that each test names only what its
// operation adds. One line such as "Cannot get battery status!" becomes a list of four.
std::vector<std::string> afterScan (std::vector<std::string> lines)
{
    // The list was taken by value, so the insertion changes this copy and scanPrefix stays as it
    // is for the next call.
    lines.insert (lines.begin(), scanPrefix.begin(), scanPrefix.end());
    return lines;
}
} // namespace

//==============================================================================
TEST (ConsoleVersion, AnAmplifierThatIgnoresTheSerialRequestIsReportedNotCrashedOn)
{
    TemporaryFolder ports;
    auto amplifier = plugIn (ports, { "--silent-frames" });

    const auto run = e2e::runUpdater (ports.path, { "--version" });

    ASSERT_TRUE (run.finished);
    // The failed request does not show in the exit status, which is 0 as after a success. Only the
    // printed line tells the two apart.
    EXPECT_EQ (run.exitStatus, 0);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Serial number request failed: Device reading timeout" })))
        << run.output;
    // The run has to stop at the failed serial number request: a version line here would mean it
    // went on to the next one.
    EXPECT_EQ (run.output.find ("MCU Firmware Version"), std::string::npos);
}

TEST (ConsoleVersion, AnUnansweredInformationRequestShowsZeroVersions)
{
    TemporaryFolder ports;
    // The option's value names the one reply that is held back. The serial number request is still
    // answered, so the run gets as far as the versions.
    auto amplifier = plugIn (ports, { "--drop-reply", "RetFwInfo" });

    const auto run = e2e::runUpdater (ports.path, { "--version" });

    ASSERT_TRUE (run.finished);
    // Unlike the serial number, a missing information reply does not stop the run: the MCU version
    // is printed as zeros and the Bluetooth version as empty text. The space after the last colon
    // is part of the expected line.
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Cannot read RetFwInfo data!",
                                                                      "MCU Firmware Version: 0.0.0.0",
                                                                      "Bluetooth Firmware Version: " })))
        << run.output;
}

//==============================================================================
TEST (ConsoleBattery, PrintsTheBatteryRecord)
{
    TemporaryFolder ports;
    // The three values are the voltage, the temperature ADC reading and the temperature, in the
    // order in which they are printed. They have to come out unscaled: 3712 is printed as 3712.
    auto amplifier = plugIn (ports, { "--battery", "3712,1201,27.5" });

    // No test code creates ignored.bin. The first option decides the operation, so --path and its
    // value must have no effect.
    const auto run = e2e::runUpdater (ports.path, { "--battery", "--path", "ignored.bin" });

    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitStatus, 0);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Battery Voltage: 3712",
                                                                      "Battery Temperature ADC: 1201",
                                                                      "Battery Temperature: 27.5" })))
        << run.output;
    EXPECT_EQ (run.output.find ("Updating"), std::string::npos); // later arguments are ignored
}

TEST (ConsoleBattery, ASilentAmplifierGivesCannotGetBatteryStatus)
{
    TemporaryFolder ports;
    auto amplifier = plugIn (ports, { "--silent-bootloader" });

    const auto run = e2e::runUpdater (ports.path, { "--battery" });

    ASSERT_TRUE (run.finished);
    // An unanswered battery request also ends with exit status 0, so a caller has to read the
    // output to notice it.
    EXPECT_EQ (run.exitStatus, 0);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Cannot get battery status!" }))) << run.output;
}

//==============================================================================
TEST (ConsoleReset, AnIgnoredBluetoothResetStillLeadsToTheMcuReset)
{
    TemporaryFolder ports;
    auto amplifier = plugIn (ports, { "--silent-bt-reset" });

    const auto run = e2e::runUpdater (ports.path, { "--reset" });

    ASSERT_TRUE (run.finished);
    // Both lines are needed in this order: the failed Bluetooth reset is reported and the run
    // carries on with the MCU instead of stopping.
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "BT Module Factory Reset failed!", "MCU Factory Reset completed!" })))
        << run.output;
    // The MCU reset request (kind 09, command 00) reached the amplifier after the ignored one.
    const auto trace = amplifier->trace();
    // F7 ends a MIDI system exclusive message, so the pattern only fits where 09 01 are the last
    // bytes before the end.
    const auto bluetoothReset = trace.find (" 09 01 F7");
    // The position found is the starting point of the next search, so the test stops here if there
    // is none.
    ASSERT_NE (bluetoothReset, std::string::npos) << trace;
    // Searching from the Bluetooth request onwards proves the order as well: an MCU reset sent
    // before it would not be found.
    EXPECT_NE (trace.find (" 09 00 F7", bluetoothReset), std::string::npos) << trace;
}

//==============================================================================
TEST (ConsoleUpdate, WritesASmallImageAndTheAmplifierHoldsItByteForByte)
{
    TemporaryFolder ports;
    // 1200 bytes make five chunks, four of 256 bytes and a last one of 176, so the short final
    // chunk is covered too.
    const auto image = writeTestImage (ports, 1200);
    auto amplifier = plugIn (ports, { "--save-flash", ports / "flash.bin" });

    const auto run = e2e::runUpdater (ports.path, { "--path", image });

    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitStatus, 0);
    // The percentages are the bytes written so far, rounded down: 256 of 1200 is 21.3, printed as
    // 21, then 512 gives 42, 768 gives 64, 1024 gives 85 and the last chunk 100. Status 1 means
    // that the amplifier is running its firmware, so the run first sets it to 0 for update mode.
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Get device SN:'OG26A0000001'",
                                                                      "Get FW SID: 0",
                                                                      "Get FW Status: 1",
                                                                      "Set FW Status as 0",
                                                                      "Will sleep for 0 ms",
                                                                      "Got FW Info:",
                                                                      "Updating: 21%",
                                                                      "Updating: 42%",
                                                                      "Updating: 64%",
                                                                      "Updating: 85%",
                                                                      "Updating: 100%",
                                                                      "Firmware upgraded!" })))
        << run.output;
    // Both files are compared whole, so an extra, missing or misplaced byte fails the test even
    // when the output looks right.
    EXPECT_EQ (testsupport::readFile (ports / "flash.bin"), testsupport::readFile (image));
}

TEST (ConsoleUpdate, WritesAFullSizeImageThroughNoise)
{
    TemporaryFolder ports;
    // Chunk 7 is refused here, yet the update has to complete with the right bytes in the flash.
    // The log test further down uses --refuse-chunk-always instead, and there the update fails
    // with code 16.
    auto amplifier = plugIn (ports, { "--save-flash", ports / "flash.bin", "--noise", "--refuse-chunk", "7" });

    const auto run = e2e::runUpdater (ports.path, { "--path", embeddedImage });

    ASSERT_TRUE (run.finished);
    // The output has a progress line for each of almost 3000 chunks, so a failure shows only its
    // first 2000 characters.
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Updating: 100%", "Firmware upgraded!" })) << run.output.substr (0, 2000);
    const auto flash = testsupport::readFile (ports / "flash.bin");
    // The size is checked on its own, so that a cut-off or overlong flash shows up as two plain
    // numbers.
    EXPECT_EQ (flash.size(), 750941u);
    // EXPECT_TRUE with == instead of EXPECT_EQ, which would print both files of about 750 KB when
    // they differ.
    EXPECT_TRUE (flash == testsupport::readFile (embeddedImage));

    // After the update the amplifier reports the image's version.
    const auto versions = e2e::runUpdater (ports.path, { "--version" });
    EXPECT_NE (versions.output.find ("MCU Firmware Version: 1.13.0.189\n"), std::string::npos) << versions.output;
}

TEST (ConsoleUpdate, AMissingFolderOrEmptyImageFileFailsWithCode15AndTheAmplifierIsNeverSwitched)
{
    TemporaryFolder ports;
    // One amplifier serves all four runs of the loop, so the trace checks at the end cover all of
    // them at once.
    auto amplifier = plugIn (ports);
    const auto empty = ports / "empty.bin";
    // Opening the file for writing and closing it straight away leaves a file of zero bytes.
    std::fclose (std::fopen (empty.c_str(), "wb"));

    // The four cases are a file that does not exist, --path without a value, a folder in place of
    // a file, and a file with nothing in it. All have to end in the same code.
    for (const auto& options : { std::vector<std::string> { "--path", ports / "missing.bin" }, std::vector<std::string> { "--path" },
                                 std::vector<std::string> { "--path", ports.path }, std::vector<std::string> { "--path", empty } })
    {
        const auto run = e2e::runUpdater (ports.path, options);

        ASSERT_TRUE (run.finished);
        EXPECT_EQ (run.exitStatus, 0);
        EXPECT_TRUE (e2e::containsLinesInOrder (run.output, afterScan ({ "Get FW SID: 0", "Firmware upgrade failed! Error code is 15" })))
            << run.output;
        // The status is read before the amplifier is switched to update mode. A run that never
        // prints it has given up before that step.
        EXPECT_EQ (run.output.find ("Get FW Status:"), std::string::npos) << run.output;
    }

    // Nothing that changes the amplifier was sent: it still runs its firmware.
    EXPECT_EQ (amplifier->trace().find ("RX F0 53 65 74 46 77 53 74 61 74 75 73"), std::string::npos); // no SetFwStatus
    EXPECT_EQ (amplifier->trace().find ("RX F0 57 72 69 74 65"), std::string::npos);                    // no WriteFlash
}

TEST (ConsoleUpdate, AnImageTheAmplifierDoesNotStartFailsWithCode20AndAGoodImageAfterwardsSucceedsWithItsVersion)
{
    TemporaryFolder ports;
    auto amplifier = plugIn (ports, { "--save-flash", ports / "flash.bin" });

    // Any text file, and an image with one byte changed: both are written whole, and the
    // amplifier refuses to start either.
    const auto text = ports / "notes.txt";
    {
        // The braces around this stream close it, and so flush its text to disk, before the
        // updater opens the file.
        std::ofstream file (text);

        for (int line = 0; line < 100; ++line)
            file << "This is not a firmware image, line " << line << ".\n";
    }

    const auto good = writeTestImage (ports, 3000, "good.bin");
    // The changed image starts as an exact copy of the good one, so the single byte below is the
    // only reason for the amplifier to refuse it.
    auto changedBytes = testsupport::readFile (good);
    // XOR with 0x10 flips one bit, so the byte is sure to differ whatever it was, while the size
    // stays 3000. The cast is there because ^ yields an int.
    changedBytes[2000] = static_cast<char> (changedBytes[2000] ^ 0x10);
    const auto changed = ports / "changed.bin";
    // The unnamed stream is destroyed at the end of this statement, which writes the file out and
    // closes it. Binary mode keeps the bytes as they are.
    std::ofstream (changed, std::ios::binary) << changedBytes;

    // Counts the refusals expected so far. The trace belongs to one amplifier and keeps growing,
    // so the first image must bring the total to 1 and the second to 2.
    int refusals = 0;

    // The second image meets an amplifier that the first one has left in update mode, so the order
    // of the runs matters.
    for (const auto& image : { text, changed })
    {
        // Adds the image's path to each failure message in this round, as the checks are the same
        // for both files.
        SCOPED_TRACE (image);
        const auto run = e2e::runUpdater (ports.path, { "--path", image });

        // Every chunk acknowledged (100 %), status 1 written, and the amplifier said no.
        ASSERT_TRUE (run.finished);
        EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Updating: 100%", "Firmware upgrade failed! Error code is 20" })) << run.output;
        EXPECT_NE (run.output.find ("the amplifier did not start the new image: it is still in update mode\n"), std::string::npos)
            << run.output;
        EXPECT_EQ (run.output.find ("Firmware upgraded!"), std::string::npos) << run.output;
        // A total that is one higher than in the round before shows that this image was refused
        // exactly once. GoogleTest evaluates the argument once, so the increment inside the macro
        // is sound.
        EXPECT_EQ (testsupport::countOf (amplifier->trace(), "image not started:"), ++refusals) << amplifier->trace();
    }

    // Left in update mode by the refused image, the amplifier takes the next good one, and the
    // version it reports afterwards is the image's (1.13.0.189, not its old 1.12.0.0).
    const auto run = e2e::runUpdater (ports.path, { "--path", good });
    ASSERT_TRUE (run.finished);
    // Status 0 shows that the amplifier is still in update mode, so this run needs no switch
    // before it writes.
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Get FW Status: 0", "Updating: 100%", "Firmware upgraded!" })) << run.output;

    const auto versions = e2e::runUpdater (ports.path, { "--version" });
    EXPECT_NE (versions.output.find ("MCU Firmware Version: 1.13.0.189\n"), std::string::npos) << versions.output;
}

TEST (ConsoleUpdate, ADeviceInTheAmplifiersPlaceWhileItIsSlowToComeBackReceivesNothing)
{
    TemporaryFolder ports;
    const auto image = writeTestImage (ports, 3000);

    // The amplifier takes 9 s to come back in update mode. Meanwhile the other device is the
    // first port in the lists, where the amplifier was when it was found.
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--reenumerate-ms", "9000", "--save-flash", ports / "flash.bin" });
    // Its port name also matches the scan and it answers the probe, hence "2 device(s) found"
    // below. The serial number is what tells it from the amplifier being updated, OG26A0000001.
    VirtualAmplifier other (ORVIK_EMULATOR_PATH, ports.path, { "--serial", "OG26A0000002" }, "Orvik GO 2");
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    // Both devices have to be there before the run starts, or the scan could count only one.
    ASSERT_TRUE (other.waitUntilPlugged());

    const auto run = e2e::runUpdater (ports.path, { "--path", image });

    ASSERT_TRUE (run.finished);
    // These lines are written out without afterScan, whose prefix ends in "1 device(s) found".
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "2 device(s) found", "Get device SN:'OG26A0000001'", "Set FW Status as 0",
                                                          "Updating: 100%", "Firmware upgraded!" }))
        << run.output;
    // The right bytes in this flash show that the run waited for its own amplifier and went on
    // with that one.
    EXPECT_TRUE (testsupport::readFile (ports / "flash.bin") == testsupport::readFile (image)) << "the flash differs from the image";

    // The other device answered the discovery probe and nothing else.
    const auto otherTrace = other.trace();
    EXPECT_EQ (otherTrace.find ("RX F0 53 65 74 46 77 53 74 61 74 75 73"), std::string::npos) << otherTrace; // SetFwStatus
    EXPECT_EQ (otherTrace.find ("RX F0 57 72 69 74 65"), std::string::npos) << otherTrace;                    // WriteFlash
    // Even a request that only reads must not reach the other device, so GetFwInfo is checked
    // along with the two that change something.
    EXPECT_EQ (otherTrace.find ("RX F0 47 65 74 46 77 49 6E 66 6F"), std::string::npos) << otherTrace;       // GetFwInfo
}

TEST (ConsoleUpdate, AnAmplifierUnpluggedMidUpdateEndsInAFailureCodeWithoutCrashing)
{
    TemporaryFolder ports;
    // 20000 bytes are 79 chunks, so unplugging at chunk 10 falls well inside the write.
    const auto image = writeTestImage (ports, 20000);
    // With status 0 the amplifier is in update mode from the start. The run begins to write
    // without a switch, and the unplugging is the only time the ports go away.
    auto amplifier = plugIn (ports, { "--status", "0", "--unplug-at-chunk", "10" });

    const auto run = e2e::runUpdater (ports.path, { "--path", image });

    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitStatus, 0);
    // An amplifier that has gone gives the same code 16 as one that refuses a chunk for good.
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Firmware upgrade failed! Error code is 16" })) << run.output;
    EXPECT_EQ (run.output.find ("Firmware upgraded!"), std::string::npos);
}

//==============================================================================
// The console prints the write's progress after every chunk; the log keeps one line per percentage.
TEST (ConsoleLog, AFullUpdateLogsEachPercentageOnceWhileTheConsolePrintsEveryChunk)
{
    TemporaryFolder ports;
    auto amplifier = plugIn (ports);
    const auto logs = ports / "logs";

    // The log folder lies inside the test's own temporary folder, so the files counted below can
    // only come from this run.
    const auto run = e2e::runUpdaterWith ({ "ORVIK_VIRTUAL_MIDI=" + ports.path, "ORVIK_LOG_FOLDER=" + logs }, ports.path,
                                          { "--path", embeddedImage }, 120000);
    ASSERT_TRUE (run.finished);
    ASSERT_TRUE (e2e::containsLinesInOrder (run.output, { "Updating: 100%", "Firmware upgraded!" })) << run.output.substr (0, 2000);

    // The progress lines of text, where each starts at column (a log line after its time stamp).
    const auto progressLines = [] (const std::string& text, size_t column)
    {
        std::vector<std::string> lines;
        std::istringstream stream (text);

        // The column is limited to the line's length because compare throws when its start lies
        // past the end. A line shorter than the time stamp then compares as empty text and is
        // skipped. The 10 is the length of "Updating: ".
        for (std::string line; std::getline (stream, line);)
            if (line.compare (std::min (column, line.size()), 10, "Updating: ") == 0)
                lines.push_back (line.substr (column));

        return lines;
    };

    const auto printed = progressLines (run.output, 0);
    // Adding 255 before dividing by 256 rounds up: 2933 full chunks and one of 93 bytes make 2934
    // lines.
    EXPECT_EQ (printed.size(), (750941u + 255) / 256) << "one line per WriteFlash chunk";

    std::vector<std::string> runLogs;
    // The extension is checked because the folder also holds history.jsonl, which is not a run
    // log.
    for (const auto& entry : std::filesystem::directory_iterator (logs))
        if (entry.path().extension() == ".log")
            runLogs.push_back (entry.path().string());

    // One run must leave one log. The test stops here otherwise, as front() below needs an
    // element.
    ASSERT_EQ (runLogs.size(), 1u);
    // Only the length of the sample stamp counts: 25 characters, with the two spaces that separate
    // it from the text.
    const auto logged = progressLines (testsupport::readFile (runLogs.front()), std::string ("2026-12-14 19:07:12.123  ").size());

    // Every percentage the console printed, once each and in its order.
    auto distinct = printed;
    // std::unique only drops repeats that stand next to each other, which is enough because the
    // percentage never falls during a write. erase then removes the leftover tail.
    distinct.erase (std::unique (distinct.begin(), distinct.end()), distinct.end());
    // There are at most 101 different whole percentages, 0 to 100, against 2934 printed lines.
    EXPECT_LE (logged.size(), 101u);
    EXPECT_EQ (logged, distinct);
    // back() needs at least one element, so an empty list ends the test here.
    ASSERT_FALSE (logged.empty());
    EXPECT_EQ (logged.back(), "Updating: 100%");
}

//==============================================================================
TEST (ConsoleLog, AFailedUpdateLeavesItsLinesInTheRunLogAndItsRecordInTheHistory)
{
    TemporaryFolder ports;
    const auto image = writeTestImage (ports, 3000);
    // Chunk 2 is refused at each attempt, so trying again cannot help and the update has to fail.
    // Status 0 leaves out the switch to update mode.
    auto amplifier = plugIn (ports, { "--status", "0", "--refuse-chunk-always", "2" });
    const auto logs = ports / "logs";

    const auto run = e2e::runUpdaterWith ({ "ORVIK_VIRTUAL_MIDI=" + ports.path, "ORVIK_LOG_FOLDER=" + logs }, ports.path, { "--path", image },
                                          120000);
    ASSERT_TRUE (run.finished);
    ASSERT_TRUE (e2e::containsLinesInOrder (run.output, { "Firmware upgrade failed! Error code is 16" })) << run.output;

    std::vector<std::string> runLogs;
    for (const auto& entry : std::filesystem::directory_iterator (logs))
        if (entry.path().extension() == ".log")
            runLogs.push_back (entry.path().string());

    ASSERT_EQ (runLogs.size(), 1u);
    const auto log = testsupport::readFile (runLogs.front());

    // The updater's own lines, then every line as printed (standard error marked), each after its time.
    size_t position = 0;

    // Each text begins with the two spaces that end the time stamp, so it matches only right after
    // a stamp. 8% is 256 of 3000 bytes rounded down: one chunk went in before the failure.
    for (const auto& line : std::vector<std::string> { "  Orvik GO Firmware Updater 1.0.0\n", "  Arguments: --path " + image + "\n", "  Updating: 8%\n",
                                    "  [stderr] Failed to write chunk @0x00000", "  Firmware upgrade failed! Error code is 16\n" })
    {
        // Each search starts where the last text was found, so the lines must appear in this
        // order, with others allowed in between.
        position = log.find (line, position);
        ASSERT_NE (position, std::string::npos) << line << " in\n" << log;
    }

    const auto history = testsupport::readFile (logs + "/history.jsonl");
    // Each record is one line, so a single line break means that the run added exactly one record.
    EXPECT_EQ (std::count (history.begin(), history.end(), '\n'), 1) << history;
    EXPECT_NE (history.find ("\"operation\": \"--path\""), std::string::npos) << history;
    // The record keeps the line that says what went wrong, the failed chunk, and not the closing
    // line, whose code is already in resultCode.
    EXPECT_NE (history.find ("\"result\": \"failed\", \"resultCode\": 16, \"failureLine\": \"Failed to write chunk @0x00000"), std::string::npos)
        << history;
    // The history names its log by file name alone, without the folder.
    const auto logName = std::filesystem::path (runLogs.front()).filename().string();
    // The closing brace in the pattern makes runLog the last field of the record. A field added
    // after it breaks this check.
    EXPECT_NE (history.find ("\"updaterVersion\": \"1.0.0\", \"runLog\": \"" + logName + "\"}"), std::string::npos) << history;

    // A folder that cannot be written changes nothing the run prints.
    const auto unwritable = e2e::runUpdaterWith ({ "ORVIK_VIRTUAL_MIDI=" + ports.path, "ORVIK_LOG_FOLDER=" + image }, ports.path,
                                                 { "--path", image }, 120000);
    ASSERT_TRUE (unwritable.finished);
    EXPECT_EQ (unwritable.exitStatus, 0);
    // Here the log folder is the path of the image, an ordinary file, so nothing can be logged
    // under it. The amplifier still refuses chunk 2, so progress and failure code have to be those
    // of the first run.
    EXPECT_TRUE (e2e::containsLinesInOrder (unwritable.output, { "Updating: 8%", "Firmware upgrade failed! Error code is 16" })) << unwritable.output;
}
