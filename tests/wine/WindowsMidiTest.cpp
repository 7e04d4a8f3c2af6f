// The Windows build on the MIDI stack a Windows user has: the .exe under Wine without virtual
// ports, so JUCE's Windows MIDI classes go through the multimedia MIDI service, whose Wine
// driver offers the ALSA sequencer's ports as Windows MIDI devices; the virtual amplifier is a
// sequencer client. Needs /dev/snd/seq, so scripts/test-windows-midi-vm.sh runs it inside a
// throwaway virtual machine, after scripts/test-windows.sh has made the Wine prefix.

#include "alsa/SequencerTest.h"
#include "e2e/UpdaterRun.h"
#include "usb/UsbTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using alsatest::SequencerAmplifier;
using testsupport::TemporaryFolder;

namespace
{
const std::string prefix = std::string (ORVIK_BINARY_DIR) + "/wine-prefix";

/** The .exe copied to the machine's own memory: run from the shared folder, Wine fails at the
    start of the image's data section (a stack overflow is reported and nothing runs). */
const std::string& updaterCopy()
{
    static const std::string path = []
    {
        const std::string copy = "/tmp/orvik-go-updater.exe";
        std::filesystem::copy_file (std::string (ORVIK_WINDOWS_BIN_DIR) + "/orvik-go-updater.exe", copy,
                                    std::filesystem::copy_options::overwrite_existing);
        return copy;
    }();

    return path;
}

/** The last lines of a long text. */
std::string tail (const std::string& text, size_t bytes = 2000)
{
    return text.size() > bytes ? text.substr (text.size() - bytes) : text;
}

struct WindowsRun
{
    std::string output;   ///< standard output and error, CR LF line ends made LF
    int exitStatus = -1;
    bool finished = false;
};

/** Runs the .exe under Wine with options, without ORVIK_VIRTUAL_MIDI: the system's MIDI. */
WindowsRun runUpdater (const TemporaryFolder& folder, const std::vector<std::string>& options, int timeoutMs = 300000,
                       const std::vector<std::string>& environment = {})
{
    std::vector<std::string> arguments { "wine", updaterCopy() };
    arguments.insert (arguments.end(), options.begin(), options.end());

    static int runNumber = 0;
    const auto outputFile = folder / ("updater-" + std::to_string (++runNumber) + ".log");
    std::vector<std::string> wineEnvironment { "WINEPREFIX=" + prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=" };
    wineEnvironment.insert (wineEnvironment.end(), environment.begin(), environment.end());
    testsupport::ChildProcess updater (arguments, wineEnvironment, outputFile);

    WindowsRun run;
    run.finished = updater.wait (timeoutMs);
    run.exitStatus = updater.exitStatus;

    for (const auto c : testsupport::readFile (outputFile))
        if (c != '\r')
            run.output += c;

    return run;
}

class WindowsMidi : public alsatest::SequencerTest
{
protected:
    void SetUp() override
    {
        alsatest::SequencerTest::SetUp();

        if (! sequencerPresent())
            return;

        ::unsetenv ("ORVIK_VIRTUAL_MIDI");
        ASSERT_TRUE (testsupport::pathExists (prefix + "/system.reg")) << "no Wine prefix: scripts/test-windows.sh makes it";
        ASSERT_FALSE (updaterCopy().empty());
    }

    /** The amplifier as the machine's sequencer client. It comes back at the same client and
        port after re-enumerating: Wine's driver lists the devices once per process, whereas
        Windows finds a re-enumerated USB device again by its name. */
    std::unique_ptr<SequencerAmplifier> plugIn (std::vector<std::string> options = {})
    {
        options.push_back ("--same-client");
        auto amplifier = std::make_unique<SequencerAmplifier> (folder, options);
        EXPECT_TRUE (amplifier->waitUntilPlugged()) << amplifier->trace();
        return amplifier;
    }

    TemporaryFolder folder;
};

// Wine's driver names a device after the sequencer client and its port.
const std::string found = "Found MIDI IN device:Orvik GO - Orvik GO";

/** The same .exe against the amplifier as a real USB-MIDI device (scripts/test-usb-vm.sh runs
    these; elsewhere they are skipped): the card the host's USB-MIDI driver makes is what Wine's
    driver offers as a Windows MIDI device. */
class WindowsMidiOverUsb : public usbtest::UsbTest
{
protected:
    void SetUp() override
    {
        usbtest::UsbTest::SetUp();

        if (! usbPresent())
            return;

        ASSERT_TRUE (testsupport::pathExists (prefix + "/system.reg")) << "no Wine prefix: scripts/test-windows.sh makes it";
        ASSERT_FALSE (updaterCopy().empty());
    }
};

const std::string foundOverUsb = "Found MIDI IN device:Orvik GO - " + usbtest::hostPortName();
} // namespace

//==============================================================================
TEST_F (WindowsMidi, VersionBatteryAndResetGoThroughWindowsMidiAndEveryRunEndsWithStatus0)
{
    const auto amplifier = plugIn ({ "--serial", "K7C0000042", "--battery", "3712,1201,27.5" });

    const struct
    {
        std::vector<std::string> options;
        std::vector<std::string> lines;
    } cases[] = {
        { { "--version" }, { found, "1 device(s) found", "Serial Number: K7C0000042", "MCU Firmware Version: 1.12.0.0",
                              "Bluetooth Firmware Version: 1.06" } },
        { { "--battery" }, { "1 device(s) found", "Battery Voltage: 3712", "Battery Temperature ADC: 1201", "Battery Temperature: 27.5" } },
        { { "--reset" }, { "1 device(s) found", "BT Module Factory Reset completed!", "MCU Factory Reset completed!" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.front());
        const auto run = runUpdater (folder, c.options);

        ASSERT_TRUE (run.finished) << run.output;
        EXPECT_EQ (run.exitStatus, 0) << "the process did not end cleanly\n" << run.output;
        EXPECT_TRUE (e2e::containsLinesInOrder (run.output, c.lines)) << run.output;
    }
}

TEST_F (WindowsMidi, AFullSizeUpdateIsWrittenThroughWindowsMidiAndReadBackBeforeItCountsAsDone)
{
    const auto flash = folder / "flash.bin";
    const auto amplifier = plugIn ({ "--save-flash", flash, "--refuse-chunk", "5" });

    const auto run = runUpdater (folder, { "--path", e2e::embeddedImagePath() });

    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitStatus, 0) << run.output;
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "1 device(s) found", "Get FW Status: 1", "Set FW Status as 0",
                                                          "Got FW Info:", "Updating: 50%", "Updating: 100%", "Firmware upgraded!" }))
        << tail (run.output, 3000) << "\namplifier:\n" << tail (amplifier->trace());
    EXPECT_TRUE (testsupport::readFile (flash) == testsupport::readFile (e2e::embeddedImagePath())) << "the flash differs from the image";
}

TEST_F (WindowsMidi, ARefusedChunkAndAnUnplugMidUpdateEndInCode16WithStatus0)
{
    const auto image = e2e::writeTestImage (folder, 20000);

    for (const auto& fault : { std::vector<std::string> { "--refuse-chunk-always", "3" },
                               std::vector<std::string> { "--unplug-at-chunk", "10" } })
    {
        SCOPED_TRACE (fault.front());
        const auto amplifier = plugIn (fault);
        const auto run = runUpdater (folder, { "--path", image });

        ASSERT_TRUE (run.finished) << run.output;
        EXPECT_EQ (run.exitStatus, 0) << run.output;
        EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Set FW Status as 0", "Firmware upgrade failed! Error code is 16" }))
            << run.output;
        EXPECT_EQ (run.output.find ("Firmware upgraded!"), std::string::npos) << run.output;
    }
}

TEST_F (WindowsMidi, TwoRepliesInARowBothArriveAndTheUpdateSucceeds)
{
    // A stale acknowledgement sent right before the real one: two SysEx messages back to back.
    // Wine's driver hands each filled input buffer to the program from a second thread; an
    // input that puts back every filled buffer when it is told about the first one empties the
    // second before it is read, and the real acknowledgement is lost (code 16).
    const auto image = e2e::writeTestImage (folder, 80 * 256, "image-80-chunks.bin");
    const auto flash = folder / "flash-twice.bin";
    const auto amplifier = plugIn ({ "--save-flash", flash, "--stale-ack", "3", "--duplicate-ack", "5", "--stale-ack", "40" });

    const auto run = runUpdater (folder, { "--path", image });

    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitStatus, 0) << run.output;
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Set FW Status as 0", "Updating: 100%", "Firmware upgraded!" }))
        << tail (run.output, 3000) << "\namplifier:\n" << tail (amplifier->trace());
    EXPECT_TRUE (testsupport::readFile (flash) == testsupport::readFile (image)) << "the flash differs from the image";
}

//==============================================================================
TEST_F (WindowsMidiOverUsb, VersionGoesThroughTheUsbAmplifier)
{
    usbtest::UsbAmplifier amplifier (folder, { "--serial", "K7C0000042" });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto logs = folder / "logs";
    const auto version = runUpdater (folder, { "--version" }, 300000, { "ORVIK_LOG_FOLDER=Z:" + logs });
    ASSERT_TRUE (version.finished) << version.output;
    EXPECT_EQ (version.exitStatus, 0) << version.output;
    EXPECT_TRUE (e2e::containsLinesInOrder (version.output, { foundOverUsb, "1 device(s) found", "Serial Number: K7C0000042",
                                                              "MCU Firmware Version: 1.12.0.0", "Bluetooth Firmware Version: 1.06" }))
        << version.output;

    // Wine's MIDI driver names its devices but reports no device interface, so where the
    // amplifier is plugged in is unknown there, and nothing else changes.
    const auto log = testsupport::runLogsIn (logs);
    EXPECT_NE (log.find ("USB location unknown"), std::string::npos) << log;
}

// The amplifier leaves the bus at each mode switch and comes back as a new card. Wine's driver
// lists the devices once per process, so the .exe looks for it at the same address, and an input
// open that fails while the amplifier is away leaves Wine's device marked open for the rest of the
// process (its driver returns before it forgets the open; every later open is refused as "already
// open"). On Windows the device leaves the lists and a failed open holds nothing. So here the
// amplifier is back within the 1-second grace after which the updater opens it again.
TEST_F (WindowsMidiOverUsb, AFullSizeUpdateGoesThroughTheUsbAmplifier)
{
    const auto flash = folder / "flash.bin";
    usbtest::UsbAmplifier amplifier (folder, { "--save-flash", flash, "--refuse-chunk", "5", "--reenumerate-ms", "200" });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    const auto run = runUpdater (folder, { "--path", e2e::embeddedImagePath() });

    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitStatus, 0) << run.output;
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "1 device(s) found", "Set FW Status as 0", "Got FW Info:", "Updating: 50%",
                                                          "Updating: 100%", "Firmware upgraded!" }))
        << tail (run.output, 3000) << "\namplifier:\n" << tail (amplifier.trace());
    EXPECT_EQ (amplifier.hostCards().size(), 3u) << "plugged, back in update mode, back with the new firmware";
    amplifier.stop();
    EXPECT_TRUE (testsupport::readFile (flash) == testsupport::readFile (e2e::embeddedImagePath())) << "the flash differs from the image";
}
