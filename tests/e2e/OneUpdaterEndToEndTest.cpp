// One updater at a time, and an update broken off by Ctrl+C or SIGTERM: the real updater
// against the virtual amplifier.

#include "e2e/UpdaterRun.h"
#include "e2e/WindowDriver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using testsupport::ChildProcess;
using testsupport::TemporaryFolder;
using testsupport::VirtualAmplifier;
using testsupport::waitUntil;

namespace
{
// The pattern stops after the name, so it fits each chunk's message whatever address and data
// follow.
const std::string writeFlash = "RX F0 57 72 69 74 65 46 6C 61 73 68";          // "WriteFlash"
// This one includes the value and the closing F7. It must not fit the message with value 0, which
// a run sends to switch the amplifier to update mode.
const std::string setFwStatus1 = "RX F0 53 65 74 46 77 53 74 61 74 75 73 01 F7"; // "SetFwStatus" 1

/** 100000 bytes: 391 chunks, which a 10 ms reply latency stretches over about 4 s. */
constexpr int imageSize = 100000;

/** The updater run as a child process with its standard output and error in files of their own. */
struct UpdaterProcess
{
    // The counter is raised for the output file and only read for the error file, so both get the
    // same number: out-1 and err-1 for the first process. This relies on outputFile being
    // initialised first.
    UpdaterProcess (const TemporaryFolder& folder, const std::vector<std::string>& options, std::vector<std::string> environment = {})
        : outputFile (folder / ("out-" + std::to_string (++runs))), errorFile (folder / ("err-" + std::to_string (runs)))
    {
        // The program's own path comes first in the argument list, followed by the options.
        std::vector<std::string> arguments { ORVIK_UPDATER_PATH };
        arguments.insert (arguments.end(), options.begin(), options.end());
        // The environment was taken by value, so adding the port folder does not touch the
        // caller's list.
        environment.push_back ("ORVIK_VIRTUAL_MIDI=" + folder.path);
        process = std::make_unique<ChildProcess> (arguments, environment, outputFile, folder.path, errorFile);
    }

    // The file is read again on each call, so tests can follow the output while the process is
    // still running.
    std::string output() const { return testsupport::readFile (outputFile); }
    // Standard error has its own file so that tests can compare the whole of it, or check that it
    // is empty.
    std::string errors() const { return testsupport::readFile (errorFile); }

    /** Waits until standard output has a line starting with text. */
    bool waitForOutput (const std::string& text, int timeoutMs) const
    {
        // rfind with position 0 tests whether the output begins with the text, and the search with
        // a line break in front covers the later lines. Waiting for "Updating: 1%" therefore does
        // not stop at 21%, and the percent sign keeps out 10%.
        return waitUntil ([&] { const auto out = output(); return out.rfind (text, 0) == 0 || out.find ("\n" + text) != std::string::npos; },
                          timeoutMs);
    }

    // Shared by all processes of this test program, so that two of them in one folder never write
    // to the same file.
    static inline int runs = 0;
    // Members are initialised in the order of their declaration, and errorFile uses the number
    // that outputFile has just raised. Keep outputFile first.
    const std::string outputFile, errorFile;
    std::unique_ptr<ChildProcess> process;
};

/** The lines of text that start with "RX ". */
std::vector<std::string> receivedLines (const std::string& text)
{
    std::vector<std::string> lines;

    // Only lines closed by a line break are taken. The trace may be read while the amplifier is
    // still writing it, and a half-written last line would otherwise count as a message: "RX
    // F0\nTX F0\nRX F" gives one line.
    for (size_t start = 0, end = 0; (end = text.find ('\n', start)) != std::string::npos; start = end + 1)
        if (text.compare (start, 3, "RX ") == 0)
            lines.push_back (text.substr (start, end - start));

    return lines;
}

/** A first updater's --path write under way, slow enough for other updaters to be tried
    meanwhile, on an amplifier in ports. */
struct WriteUnderWay
{
    // Keeps a reference to the folder, which must outlive this object. The amplifier starts in
    // update mode, so the write begins without a switch, and the reply latency makes it last.
    explicit WriteUnderWay (const TemporaryFolder& ports)
        : folder (ports), image (e2e::writeTestImage (ports, imageSize)),
          amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--status", "0", "--latency", "10" })
    {
    }

    /** Starts the write and waits until its first chunks are in. */
    void start()
    {
        // An ASSERT that fails here only leaves start(), not the test. Callers therefore wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE (amplifier.waitUntilPlugged());
        first = std::make_unique<UpdaterProcess> (folder, std::vector<std::string> { "--path", image });
        // 1% is reached with the fourth chunk, 1024 of 100000 bytes, so nearly the whole write is
        // still to come.
        ASSERT_TRUE (first->waitForOutput ("Updating: 1%", 30000)) << first->output();
        // Marks the end of what was heard up to now. What came before, such as the probe and the
        // status request, is rightly not a chunk and must stay out of the later check.
        traceBefore = amplifier.trace().size();
    }

    /** Since start() the write went on and the amplifier heard its chunks and nothing else; then
        the write ends with the update done. */
    void expectOnlyTheWriteWasHeardAndItCompletes() const
    {
        // If the write were already over, the other updaters would have been tried against an idle
        // one and the test would prove nothing.
        EXPECT_EQ (first->output().find ("Updating: 100%"), std::string::npos) << "the write ended before the others had been tried";

        // The trace is taken while the write goes on, because the message that ends the update is
        // not a chunk. Should the mark fall inside a line, the rest of that line does not begin
        // with RX and is skipped.
        for (const auto& line : receivedLines (amplifier.trace().substr (traceBefore)))
            EXPECT_EQ (line.rfind (writeFlash, 0), 0u) << line;

        ASSERT_TRUE (first->process->wait (60000));
        EXPECT_TRUE (e2e::containsLinesInOrder (first->output(), { "Updating: 100%", "Firmware upgraded!" })) << first->output();
    }

    const TemporaryFolder& folder;
    // Declared before the amplifier and thus written before it starts. The test of the second
    // updater passes this same image to its own --path.
    const std::string image;
    VirtualAmplifier amplifier;
    // Null until start() has run, and declared after the amplifier so that the updater process
    // object is destroyed first.
    std::unique_ptr<UpdaterProcess> first;
    size_t traceBefore = 0;
};
} // namespace

//==============================================================================
TEST (OneUpdaterAtATime, EveryOperationOfASecondUpdaterSaysSoAndSendsNothingWhileTheFirstWrites)
{
    TemporaryFolder ports;
    WriteUnderWay write (ports);
    // Stops the test if the first write did not get under way, since the checks below depend on
    // it.
    ASSERT_NO_FATAL_FAILURE (write.start());

    // Covers operations that only read as well as those that change the amplifier: even asking for
    // the version would put a foreign message into the running write.
    for (const auto& options : std::vector<std::vector<std::string>> { { "--version" }, { "--battery" }, { "--reset" }, { "--bt" }, { "--path", write.image } })
    {
        SCOPED_TRACE (options.front());
        UpdaterProcess second (ports, options);

        ASSERT_TRUE (second.process->wait (20000));
        EXPECT_EQ (second.process->exitStatus, 0);
        // Empty standard output means that the second updater gave up before its scan, which would
        // have printed lines.
        EXPECT_EQ (second.output(), "");
        EXPECT_EQ (second.errors(), "Another Orvik GO Updater is already using the amplifier: close it and try again\n");
    }

    // Has to come after the loop: it checks the messages heard during all five attempts, then
    // waits for the first updater to end, which the next run depends on.
    write.expectOnlyTheWriteWasHeardAndItCompletes();

    // Once the first has ended, the next one goes ahead.
    UpdaterProcess next (ports, { "--version" });
    ASSERT_TRUE (next.process->wait (20000));
    // The version is that of the image just written, so the new firmware is running by now.
    EXPECT_TRUE (e2e::containsLinesInOrder (next.output(), { "MCU Firmware Version: 1.13.0.189" })) << next.output();
    EXPECT_EQ (next.errors(), "");
}

//==============================================================================
namespace
{
// The parameter is the number of the signal sent to the updater.
class UpdateInterruptedBySignal : public testing::TestWithParam<int>
{
};
} // namespace

TEST_P (UpdateInterruptedBySignal, EndsWithCode17AndItsRecordLeavesUpdateModeAndTheNextRunCompletes)
{
    TemporaryFolder ports;
    const auto image = e2e::writeTestImage (ports, imageSize);
    const auto flash = ports / "flash.bin";
    const auto logs = ports / "logs";
    // Status 1: the run switches the amplifier to update mode first.
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--latency", "10", "--save-flash", flash });
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    UpdaterProcess interrupted (ports, { "--path", image }, { "ORVIK_LOG_FOLDER=" + logs });
    // The signal must come after the write has begun and well before its end. At 1% there are
    // still more than 380 chunks to go.
    ASSERT_TRUE (interrupted.waitForOutput ("Updating: 1%", 30000)) << interrupted.output();
    interrupted.process->signal (GetParam());

    ASSERT_TRUE (interrupted.process->wait (20000)) << interrupted.output();
    // An interrupted update ends in an orderly way with status 0, unlike a run interrupted outside
    // an update, which gives 128 plus the signal's number.
    EXPECT_EQ (interrupted.process->exitStatus, 0);
    EXPECT_TRUE (e2e::containsLinesInOrder (interrupted.output(), { "Get FW Status: 1", "Set FW Status as 0", "Updating: 1%",
                                                                     "Firmware upgrade failed! Error code is 17" }))
        << interrupted.output();
    EXPECT_EQ (interrupted.output().find ("Updating: 100%"), std::string::npos) << interrupted.output();
    // The whole of standard error is compared, so nothing else may be printed there.
    EXPECT_EQ (interrupted.errors(), "The update was interrupted (code 17): the amplifier stays in update mode, and the next update "
                                     "writes the whole image\n");

    // Some chunks, and no "SetFwStatus" 1 after them.
    const auto trace = amplifier.trace();
    // Without at least one chunk in the trace, the missing status message checked next would say
    // little.
    EXPECT_GT (testsupport::countOf (trace, writeFlash), 0);
    // Status 1 would tell the amplifier to start an image of which only a part has been written.
    EXPECT_EQ (trace.find (setFwStatus1), std::string::npos) << trace;

    const auto history = testsupport::readFile (logs + "/history.jsonl");
    // The interrupted run must leave one record, neither none nor a second one for the failure.
    EXPECT_EQ (testsupport::countOf (history, "\n"), 1) << history;
    EXPECT_NE (history.find ("\"operation\": \"--path\""), std::string::npos) << history;
    EXPECT_NE (history.find ("\"result\": \"interrupted\", \"resultCode\": 17, \"failureLine\": \"The update was interrupted (code 17)"),
               std::string::npos)
        << history;

    // Left in update mode, the amplifier takes the whole image from the next run.
    UpdaterProcess next (ports, { "--path", image }, { "ORVIK_LOG_FOLDER=" + logs });
    ASSERT_TRUE (next.process->wait (60000));
    // Status 0 confirms that the amplifier stayed in update mode, so this run writes without
    // switching it again.
    EXPECT_TRUE (e2e::containsLinesInOrder (next.output(), { "Get FW Status: 0", "Updating: 100%", "Firmware upgraded!" })) << next.output();
    // Equal files show that the second run wrote from the beginning and left nothing out after the
    // break.
    EXPECT_EQ (testsupport::readFile (flash), testsupport::readFile (image));
}

// The function turns the signal into the last part of the test's name, so a failure reads
// Interrupt or Termination instead of a number.
INSTANTIATE_TEST_SUITE_P (InterruptAndTermination, UpdateInterruptedBySignal, testing::Values (SIGINT, SIGTERM),
                          [] (const testing::TestParamInfo<int>& each) { return each.param == SIGINT ? "Interrupt" : "Termination"; });

TEST (UpdaterInterrupted, AfterTheLastChunkTheUpdateIsFinishedAndCheckedFirst)
{
    TemporaryFolder ports;
    const auto image = e2e::writeTestImage (ports, 3000);
    // After "SetFwStatus" 1 the run watches the ports for a second for the amplifier's restart: the
    // signal comes meanwhile.
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--status", "0" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    UpdaterProcess run (ports, { "--path", image });
    // 100% is printed for the last of the 12 chunks, so from here on the signal can no longer cut
    // the write short.
    ASSERT_TRUE (run.waitForOutput ("Updating: 100%", 30000)) << run.output();
    run.process->signal (SIGINT);

    ASSERT_TRUE (run.process->wait (20000)) << run.output();
    EXPECT_EQ (run.process->exitStatus, 0);
    // The signal must not change the result: the amplifier holds the whole image, and the run
    // still has to see it start.
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output(), { "Updating: 100%", "Firmware upgraded!" })) << run.output();
    EXPECT_EQ (run.errors(), "Interrupted after the whole image was written: the update is finished and checked first; interrupt again "
                             "to end the updater at once\n");
}

TEST (UpdaterInterrupted, OutsideAnUpdateCtrlCEndsTheRunAtOnce)
{
    TemporaryFolder ports;
    // An amplifier that ignores the serial-number request keeps --version waiting for its answer.
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--silent-frames" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    UpdaterProcess run (ports, { "--version" });
    // The scan is over once this line is out, so the signal meets a run that is waiting for the
    // serial number.
    ASSERT_TRUE (run.waitForOutput ("1 device(s) found", 20000)) << run.output();
    run.process->signal (SIGINT);

    // One second instead of the 20 used elsewhere, because the run must end on the signal and not
    // sit out its request.
    EXPECT_TRUE (run.process->wait (1000)) << run.output();
    // 128 plus the signal's number is the usual shell convention for a process ended by a signal:
    // 130 for SIGINT.
    EXPECT_EQ (run.process->exitStatus, 128 + SIGINT);
}

//==============================================================================
namespace
{
// Centre of the message screen's action button in window coordinates (see WindowEndToEndTest).

class WindowBesideAnotherUpdater : public windowtest::WindowTest
{
protected:
    // Without options the updater opens its window. ORVIK_TRACE_SCREENS makes it print a "Screen:"
    // line for what it shows, which is how windowSays can follow it.
    void startWindow()
    {
        updater = std::make_unique<ChildProcess> (std::vector<std::string> { ORVIK_UPDATER_PATH },
                                                  std::vector<std::string> { "ORVIK_VIRTUAL_MIDI=" + ports.path, "ORVIK_TRACE_SCREENS=1" },
                                                  ports / "window.log", ORVIK_BINARY_DIR, ports / "window-errors.log");
    }

    bool windowSays (const std::string& text, int timeoutMs) const
    {
        // Reads the output afresh at each attempt and accepts the text anywhere in it, so a screen
        // that was shown earlier counts too.
        return waitUntil ([&] { return updater->output().find (text) != std::string::npos; }, timeoutMs);
    }
};
} // namespace

TEST_F (WindowBesideAnotherUpdater, OpensOnItsOwnScreenReachesNoAmplifierAndExits)
{
    WriteUnderWay write (ports);
    ASSERT_NO_FATAL_FAILURE (write.start());

    startWindow();
    // The doubled backslashes stand for a backslash and an n in the output: line breaks within the
    // screen's text are printed that way so that each screen stays on one line. The final one is a
    // real line break and makes sure no further button follows.
    ASSERT_TRUE (windowSays ("Screen: Updater Already Open | Another Orvik GO Updater is already using\\n the Orvik GO. Close it, then "
                             "open\\n this updater again. | Exit & Try Again\n",
                             15000))
        << updater->output();
    EXPECT_EQ (testsupport::readFile (ports / "window-errors.log"),
               "Another Orvik GO Updater is already using the amplifier: close it and try again\n");

    std::string window;
    // The lambda stores the window it finds in the variable above, so the click can use it. An
    // empty string means that there is no window yet, and the search is repeated.
    ASSERT_TRUE (waitUntil ([&] { return ! (window = windowtest::findWindow()).empty(); }, 15000)) << "no window appeared";
    windowtest::clickAt (window, windowtest::actionButtonX, windowtest::actionButtonY);
    ASSERT_TRUE (updater->wait (10000)) << "the window did not react to \"Exit & Try Again\"";
    EXPECT_EQ (updater->exitStatus, 0);

    // Comes last so that opening the window, the click and the exit all fall within the stretch of
    // trace that may hold nothing but chunks.
    write.expectOnlyTheWriteWasHeardAndItCompletes();
}

TEST_F (WindowBesideAnotherUpdater, AnOpenWindowKeepsAConsoleRunFromTheAmplifier)
{
    startWindow();
    // The connect screen shows that the window is up and past its own check for another updater.
    // Started earlier, the console run might get in first.
    ASSERT_TRUE (windowSays ("Screen: Connect to USB,", 15000)) << updater->output();

    UpdaterProcess console (ports, { "--version" });
    ASSERT_TRUE (console.process->wait (20000));
    // The test plugs in no amplifier itself: an open window that is still waiting for one is
    // enough to turn the console run away before its scan.
    EXPECT_EQ (console.output(), "");
    EXPECT_EQ (console.errors(), "Another Orvik GO Updater is already using the amplifier: close it and try again\n");
}
