// --bt run as the real updater against the virtual amplifier's Bluetooth module, through the
// project's stand-in for the module vendor's download library. The download starts as soon as
// the module answers after the switch; only a missing module makes a run wait its 6 s. Payloads
// of 51200 bytes go in 50 pieces of 1024, so every even percent is reported.

#include "e2e/UpdaterRun.h"
#include "update/vendor/BluetoothFirmwareFile.h"

#include <gtest/gtest.h>

#include <fstream>

using testsupport::TemporaryFolder;
using testsupport::VirtualAmplifier;

namespace
{
// Replaces whatever stood at the path. Binary mode keeps bytes that look like line ends unchanged,
// so the CRC and the sizes the tests rely on still hold.
void writeFile (const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

/** A folder to run the updater in, with a valid "ble_firmware.fw" of the given version. */
struct WorkingFolder
{
    // The default size is tied to expectations elsewhere: the trace line "51200 bytes" and the
    // progress line for 50 percent, which is 25 pieces of 1024 out of 50. Change them together.
    explicit WorkingFolder (const std::string& version, size_t payloadSize = 51200)
        : file (bluetoothfw::buildFirmwareFile (version, bluetoothfw::samplePayload (payloadSize, 3)))
    {
        // Runs after both members are built, so the folder exists and the bytes are complete. The
        // name is fixed, since the updater gets no path on its command line and looks in the
        // folder it is started in.
        writeFile (folder / "ble_firmware.fw", file);
    }

    TemporaryFolder folder;
    std::vector<uint8_t> file;
};

/** The lines every --bt run prints before the download, in order. */
std::vector<std::string> linesBeforeDownload (const std::string& folder, const std::string& version)
{
    // The folder comes without a trailing slash; the slash before the file name is added here. For
    // a folder "/tmp/x" the fourth line ends in "/tmp/x/ble_firmware.fw". Each test appends its
    // own ending to this list.
    return { "1 device(s) found",
             "SetFwStatus as BT update mode completed!",
             "Start executing BT updater",
             "Set fw path in " + folder + "/ble_firmware.fw",
             "Got fw version: " + version };
}
} // namespace

TEST (BluetoothUpdate, ValidFileIsDownloadedAndTheNewVersionIsShownAfterwards)
{
    TemporaryFolder ports;
    // Starts at a version other than the file's 1.09, so the version query at the end can only
    // show 1.09 if the download took effect. The amplifier is declared after its port folder and
    // therefore destroyed before it.
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--bt-version", "1.06" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    WorkingFolder work ("1.09");

    const auto run = e2e::runUpdater (ports.path, { "--bt" }, 60000, work.folder.path);

    // Stops the test here if the updater did not end in time, as the checks below need its exit
    // status and complete output.
    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitStatus, 0);

    auto expected = linesBeforeDownload (work.folder.path, "1.09");
    // A sample of the progress lines: the others, such as 2 or 98, may stand between these,
    // because the check is on order and not on adjacency.
    expected.insert (expected.end(), { "BT update progress 0", "BT update progress 50", "BT update progress 100",
                                       "BT firmware updated with result 0", "BT update firmware completed!",
                                       "Get result code again: 0" });
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, expected)) << run.output;
    EXPECT_EQ (run.output.find ("ERROR: "), std::string::npos) << run.output;

    // The module restarted with the new firmware and the amplifier is back in normal mode.
    EXPECT_TRUE (e2e::containsLinesInOrder (amplifier.trace(), { "bt offered", "bt hello",
                                                                 "bt download started: 51200 bytes, version 1.09",
                                                                 "bt download ended with result 0",
                                                                 "bt updated to 1.09", "bt withdrawn" }))
        << amplifier.trace();

    // A second updater process asks the same amplifier, still running on the same ports, so the
    // answer comes from the module's state and not from anything the first run remembered.
    const auto versions = e2e::runUpdater (ports.path, { "--version" }, 30000);
    EXPECT_TRUE (e2e::containsLinesInOrder (versions.output, { "Bluetooth Firmware Version: 1.09" })) << versions.output;
}

// Runs the same checks for both causes, since the updater reports them alike. A failed ASSERT in
// the corrupt round leaves the whole test, so the missing round is then not run.
TEST (BluetoothUpdate, AMissingOrRefusedFileIsReportedAsMinus65535AndTheAmplifierIsLeftAlone)
{
    // A payload byte flipped (CRC mismatch), and no file at all (started in the wrong folder).
    for (const bool corrupt : { true, false })
    {
        SCOPED_TRACE (corrupt ? "corrupt" : "missing");
        TemporaryFolder ports;
        VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path);
        ASSERT_TRUE (amplifier.waitUntilPlugged());
        TemporaryFolder work;

        if (corrupt)
        {
            auto bytes = bluetoothfw::buildFirmwareFile ("1.09", bluetoothfw::samplePayload (4000, 3));
            // Flipping one bit always changes the byte, whatever the sample payload holds there.
            // The offset counts from the end of the header, so the header itself stays intact and
            // only the payload check can refuse the file.
            bytes[bluetoothfw::headerSize + 100] ^= 0x01;
            writeFile (work / "ble_firmware.fw", bytes);
        }

        const auto run = e2e::runUpdater (ports.path, { "--bt" }, 60000, work.path);

        ASSERT_TRUE (run.finished);
        // The refusal does not show in the exit status, which is 0 as after a successful update;
        // the output lines below tell the two apart.
        EXPECT_EQ (run.exitStatus, 0);
        const auto path = work.path + "/ble_firmware.fw";
        EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "1 device(s) found", "Set fw path in " + path, "Got fw version: -65535",
                                                              "Bluetooth firmware file " + path
                                                                  + " is missing or unusable: the amplifier was left alone" }))
            << run.output;
        // The ordered check above only proves that lines are present, so the steps that must not
        // happen need their own searches.
        EXPECT_EQ (run.output.find ("SetFwStatus as BT update mode"), std::string::npos) << run.output;
        EXPECT_EQ (run.output.find ("Start executing BT updater"), std::string::npos) << run.output;

        // No "SetFwStatus" 2 (nor any other) reached the amplifier: it stays in normal mode and
        // its module never offered itself.
        const auto trace = amplifier.trace();
        // The searched bytes stop before the status value, so a message with any status matches:
        // one ending in 01 F7 would fail this as well as one ending in 02 F7.
        EXPECT_EQ (trace.find ("RX F0 53 65 74 46 77 53 74 61 74 75 73"), std::string::npos) << trace;
        EXPECT_EQ (trace.find ("bt offered"), std::string::npos) << trace;
        const auto versions = e2e::runUpdater (ports.path, { "--version" }, 30000);
        // The amplifier was started without a version option, so 1.06 is the version the emulator
        // has by default.
        EXPECT_TRUE (e2e::containsLinesInOrder (versions.output, { "Bluetooth Firmware Version: 1.06" })) << versions.output;
    }
}

TEST (BluetoothUpdate, MissingModuleEndsWithMinusTwo)
{
    TemporaryFolder ports;
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--bt-absent" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    WorkingFolder work ("1.09");

    const auto run = e2e::runUpdater (ports.path, { "--bt" }, 60000, work.folder.path);

    ASSERT_TRUE (run.finished);
    auto expected = linesBeforeDownload (work.folder.path, "1.09");
    // The lines before the download are still expected: the amplifier is switched to update mode
    // first, and the module is only found missing after that.
    expected.push_back ("BT update firmware failed with code -2");
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, expected)) << run.output;
    // Without a number the text matches every percentage, so even a report of 0 would fail the
    // test.
    EXPECT_EQ (run.output.find ("BT update progress"), std::string::npos) << run.output;
}

TEST (BluetoothUpdate, ModuleThatStopsAnsweringMidwayFailsTheDownload)
{
    TemporaryFolder ports;
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--bt-stop-at", "50" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    WorkingFolder work ("1.09");

    const auto run = e2e::runUpdater (ports.path, { "--bt" }, 60000, work.folder.path);

    ASSERT_TRUE (run.finished);
    auto expected = linesBeforeDownload (work.folder.path, "1.09");
    // Progress 0 shows that the download had begun, unlike with a missing module. The same code -6
    // also ends a refused file, so the ERROR line is what identifies the cause.
    expected.insert (expected.end(), { "BT update progress 0", "ERROR: The Bluetooth module stopped answering",
                                       "BT firmware updated with result -6",
                                       "BT update firmware failed with code -6" });
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, expected)) << run.output;
    EXPECT_EQ (run.output.find ("BT update progress 100"), std::string::npos) << run.output;
    // Only the first digit is fixed: 50 and 52 both match, so the test does not depend on the
    // exact piece at which the module falls silent.
    EXPECT_NE (amplifier.trace().find ("bt stopped answering at 5"), std::string::npos) << amplifier.trace();

    // The amplifier still has its old module firmware.
    const auto versions = e2e::runUpdater (ports.path, { "--version" }, 30000);
    EXPECT_TRUE (e2e::containsLinesInOrder (versions.output, { "Bluetooth Firmware Version: 1.06" })) << versions.output;
}

TEST (BluetoothUpdate, ModuleFailuresEndWithTheirCode)
{
    // Each case pairs the emulator's options with the output lines that follow the common ones.
    // Code 42 is set by the option and must come through unchanged, after all data was sent; a
    // refusal becomes the updater's own -6.
    const struct { std::vector<std::string> option; std::vector<std::string> lines; } cases[] {
        { { "--bt-fail-code", "42" },
          { "BT update progress 100", "BT firmware updated with result 42", "BT update firmware failed with code 42" } },
        { { "--bt-refuse" },
          { "ERROR: The Bluetooth module refused the firmware file", "BT firmware updated with result -6",
            "BT update firmware failed with code -6" } },
    };

    for (const auto& c : cases)
    {
        // Every case gets its own ports, amplifier and folder, so a module left in a failed state
        // cannot affect the next case.
        TemporaryFolder ports;
        VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, c.option);
        ASSERT_TRUE (amplifier.waitUntilPlugged());
        WorkingFolder work ("1.09");

        const auto run = e2e::runUpdater (ports.path, { "--bt" }, 60000, work.folder.path);

        ASSERT_TRUE (run.finished);
        auto expected = linesBeforeDownload (work.folder.path, "1.09");
        expected.insert (expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_TRUE (e2e::containsLinesInOrder (run.output, expected)) << c.option.front() << "\n" << run.output;
        // Matters most for code 42, where progress reached 100: a complete transfer alone must not
        // count as an update.
        EXPECT_EQ (amplifier.trace().find ("bt updated"), std::string::npos) << amplifier.trace();
    }
}
