#include "app/ConsoleTee.h"
#include "app/RunLog.h"
#include "update/UpdateHistory.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/** A folder of its own for one test, removed afterwards. */
struct ScratchFolder
{
    // createTempFile() only picks an unused name and creates nothing, so a test can leave the
    // folder to open(), create it first, or put a plain file in its place.
    const juce::File folder = juce::File::createTempFile ("orvik-run-log");
    ~ScratchFolder() { folder.deleteRecursively(); }
};

// Blank lines are dropped, so the size counts only lines with text.
juce::StringArray linesOf (const juce::File& file)
{
    juce::StringArray lines;
    file.readLines (lines);
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

TEST (RunLog, WritesEachLineWithTheDateAndTimeInFront)
{
    ScratchFolder scratch;
    // juce::Time counts months from 0, so 11 is December and the file name below says 12.
    const auto log = app::RunLog::open (scratch.folder, juce::Time (2026, 11, 14, 19, 7, 12));
    ASSERT_NE (log, nullptr);
    EXPECT_EQ (log->file().getFileName(), "run-2026-12-14_19-07-12.log");

    log->write ("Updating: 50%");
    log->write ("Failed to write chunk @0x00000300 on the first attempt: no reply within 3000 ms");

    // The log is still open here, so each line has to be in the file by the time write() returns.
    const auto lines = linesOf (log->file());
    ASSERT_EQ (lines.size(), 2);
    // Two spaces part the stamp from the message, which is the only captured group.
    const std::regex stamped (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  (.*))");

    for (const auto* expected : { "Updating: 50%", "Failed to write chunk @0x00000300 on the first attempt: no reply within 3000 ms" })
    {
        const auto line = lines[expected[0] == 'U' ? 0 : 1].toStdString();
        std::smatch parts;
        ASSERT_TRUE (std::regex_match (line, parts, stamped)) << line;
        EXPECT_EQ (parts[1], expected);
    }
}

TEST (RunLog, StampsTheLocalDateAndTimeByArithmetic)
{
    struct Case
    {
        int64_t millis;
        int offsetSeconds;
        const char* stamp;
    };

    // The instant 1797276299483 is 19:24:59.483 UTC; 20 hours less gives 23:24:59.483 the day
    // before. For -1 the division has to round down, to second -1 and millisecond 999; rounding
    // towards zero would leave second 0 and a negative millisecond.
    const Case cases[] = {
        { 0, 0, "1970-01-01 00:00:00.000" },
        { 1797276299483, 3600, "2026-12-14 20:24:59.483" },      // an hour east of UTC
        { 1797276299483, -20 * 3600, "2026-12-13 23:24:59.483" }, // west, across midnight
        { 1709251199999, 0, "2024-02-29 23:59:59.999" },          // a leap day's last millisecond
        { 1709251200000, 0, "2024-03-01 00:00:00.000" },
        { -1, 0, "1969-12-31 23:59:59.999" },
    };

    for (const auto& each : cases)
        EXPECT_EQ (app::RunLog::timeStamp (each.millis, each.offsetSeconds), each.stamp) << each.millis;

    // The same as the system's own reading of the present moment.
    const auto now = juce::Time::getCurrentTime();
    // Both sides use the one captured time, so the clock cannot move on between them.
    EXPECT_EQ (app::RunLog::timeStamp (now.toMilliseconds(), now.getUTCOffsetSeconds()),
               (now.formatted ("%Y-%m-%d %H:%M:%S.") + juce::String (now.getMilliseconds()).paddedLeft ('0', 3)).toStdString());
}

TEST (RunLog, LinesWrittenFromTwoThreadsAreWholeAndInTheirOrder)
{
    ScratchFolder scratch;
    auto log = app::RunLog::open (scratch.folder);
    ASSERT_NE (log, nullptr);
    // Copied now because the log is destroyed before its file is read.
    const auto file = log->file();

    // Written from two threads at once; each thread's lines keep their order.
    std::thread other ([&log] { for (int i = 0; i < 200; ++i) log->write ("other " + juce::String (i)); });

    for (int i = 0; i < 200; ++i)
        log->write ("main " + juce::String (i));

    other.join();
    // The other thread writes through log, so it has to be joined before the reset.
    log.reset();

    const auto lines = linesOf (file);
    ASSERT_EQ (lines.size(), 400);
    int nextMain = 0, nextOther = 0;

    for (const auto& line : lines)
    {
        // The stamp holds only single spaces, so the first double space ends it.
        const auto text = line.fromFirstOccurrenceOf ("  ", false, false);
        auto& next = text.startsWith ("main ") ? nextMain : nextOther;
        // Each thread's numbers must run 0, 1, 2 without a gap; together with the total of 400, a
        // lost, torn or swapped line fails the test.
        EXPECT_EQ (text.fromFirstOccurrenceOf (" ", false, false).getIntValue(), next++) << text;
    }
}

TEST (RunLog, KeepsTheLogsOfTheLastTwentyRuns)
{
    ScratchFolder scratch;
    scratch.folder.createDirectory();
    const auto history = scratch.folder.getChildFile ("history.jsonl");
    history.replaceWithText ("{}\n");

    // 25 runs of one day, one a minute, written in no particular order.
    for (const int minute : { 7, 3, 24, 0, 12, 18, 1, 9, 21, 15, 4, 2, 11, 22, 6, 17, 13, 5, 23, 10, 19, 8, 16, 14, 20 })
        scratch.folder.getChildFile ("run-2026-12-01_10-" + juce::String (minute).paddedLeft ('0', 2) + "-00.log").replaceWithText ("old\n");

    // Opening adds a 26th log, so the six oldest go: minutes 6 to 24 are 19 logs, and the new one
    // makes 20.
    const auto log = app::RunLog::open (scratch.folder, juce::Time (2026, 11, 14, 19, 7, 12));
    ASSERT_NE (log, nullptr);

    const auto kept = app::RunLog::runLogsIn (scratch.folder);
    ASSERT_EQ (kept.size(), app::RunLog::keptRuns);
    EXPECT_EQ (kept.getFirst().getFileName(), "run-2026-12-01_10-06-00.log"); // runs 0 to 5 are gone
    EXPECT_EQ (kept.getLast(), log->file());
    EXPECT_TRUE (history.existsAsFile()); // only run logs are deleted

    // A second run in the same second gets a log of its own, the newest.
    const auto again = app::RunLog::open (scratch.folder, juce::Time (2026, 11, 14, 19, 7, 12));
    ASSERT_NE (again, nullptr);
    EXPECT_NE (again->file(), log->file());
    EXPECT_EQ (app::RunLog::runLogsIn (scratch.folder).getLast(), again->file());
    EXPECT_EQ (app::RunLog::runLogsIn (scratch.folder).size(), app::RunLog::keptRuns);
}

TEST (RunLog, KeepsTheLogsOfRunsTheHistoryNamesAsFailedWithinThirtyDaysBesidesTheLastTwenty)
{
    ScratchFolder scratch;
    scratch.folder.createDirectory();
    const juce::Time started (2026, 11, 14, 19, 7, 12);
    const update::UpdateHistory history (scratch.folder);

    // 25 runs of one day, one a minute: without the history, runs 0 to 5 would go.
    const auto logName = [] (int minute) { return "run-2026-12-01_10-" + juce::String (minute).paddedLeft ('0', 2) + "-00.log"; };

    for (int minute = 0; minute < 25; ++minute)
        scratch.folder.getChildFile (logName (minute)).replaceWithText ("old\n");

    enum class Record { failed, moduleFailed, updated, interrupted, cutShort };

    struct Case
    {
        int minute;
        Record record;
        int daysBefore; // the record's time, before the new run started
        bool kept;
    };

    // In the history's order: a line that cannot be parsed leaves the lines after it as they are.
    const Case cases[] = {
        { 0, Record::failed, 1, true },
        { 1, Record::failed, 31, false },      // older than 30 days
        { 2, Record::cutShort, 1, false },     // a failed record that cannot be parsed
        { 3, Record::moduleFailed, 29, true }, // the Bluetooth module's own code is a failure too
        { 4, Record::updated, 1, false },
        { 5, Record::interrupted, 1, false },
        { 7, Record::failed, 2, true },        // among the last 20 anyway
    };

    for (const auto& each : cases)
    {
        update::UpdateAttempt attempt;
        attempt.time = started - juce::RelativeTime::days (each.daysBefore);
        attempt.operation = "--path";
        attempt.runLog = logName (each.minute).toStdString();
        attempt.resultCode = each.record == Record::updated ? 0 : each.record == Record::interrupted ? 17 : 16;

        if (each.record == Record::moduleFailed)
        {
            attempt.resultCode.reset();
            attempt.moduleCode = 18;
        }

        if (each.record == Record::cutShort)
            history.file().appendText (juce::JSON::toString (update::UpdateHistory::toJson (attempt), true).dropLastCharacters (1) + "\n");
        else
            ASSERT_TRUE (history.append (attempt));
    }

    // A record naming a log that is gone.
    update::UpdateAttempt gone;
    gone.time = started - juce::RelativeTime::days (1);
    gone.runLog = "run-2026-11-20_08-00-00.log";
    gone.resultCode = 16;
    ASSERT_TRUE (history.append (gone));
    const auto historyBefore = history.file().loadFileAsString();

    const auto log = app::RunLog::open (scratch.folder, started);
    ASSERT_NE (log, nullptr);

    int keptBesides = 0;

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.minute);
        EXPECT_EQ (scratch.folder.getChildFile (logName (each.minute)).existsAsFile(), each.kept);
        keptBesides += each.kept && each.minute < 6 ? 1 : 0;
    }

    // Runs 6 to 24 and the new one by their count, the failed ones besides; nothing else is made or deleted.
    const auto kept = app::RunLog::runLogsIn (scratch.folder);
    EXPECT_EQ (kept.size(), app::RunLog::keptRuns + keptBesides);
    EXPECT_EQ (kept.getLast(), log->file());
    EXPECT_FALSE (scratch.folder.getChildFile (gone.runLog).exists());
    EXPECT_EQ (history.file().loadFileAsString(), historyBefore);
}

TEST (RunLog, KeepsEveryRecentlyFailedRunsLogWhateverTheirCount)
{
    ScratchFolder scratch;
    scratch.folder.createDirectory();
    const juce::Time started (2026, 11, 14, 19, 7, 12);
    const update::UpdateHistory history (scratch.folder);

    for (int run = 0; run < 30; ++run)
    {
        const auto name = "run-2026-12-0" + juce::String (1 + run / 10) + "_10-" + juce::String (run % 10).paddedLeft ('0', 2) + "-00.log";
        ASSERT_TRUE (scratch.folder.getChildFile (name).replaceWithText ("old\n"));

        update::UpdateAttempt failed;
        failed.time = started - juce::RelativeTime::days (10);
        failed.runLog = name.toStdString();
        failed.resultCode = 16;
        ASSERT_TRUE (history.append (failed));
    }

    ASSERT_NE (app::RunLog::open (scratch.folder, started), nullptr);
    EXPECT_EQ (app::RunLog::runLogsIn (scratch.folder).size(), 31);

    // Thirty days after the new run, they go as any other run's log.
    ASSERT_NE (app::RunLog::open (scratch.folder, started + juce::RelativeTime::days (31)), nullptr);
    EXPECT_EQ (app::RunLog::runLogsIn (scratch.folder).size(), app::RunLog::keptRuns);
}

TEST (RunLog, AFolderThatCannotBeWrittenGivesNoLog)
{
    ScratchFolder scratch;
    scratch.folder.replaceWithText ("a file where the folder would be");

    // First the parent is a plain file, so the folder cannot be created; then the folder's own
    // path is that file.
    EXPECT_EQ (app::RunLog::open (scratch.folder.getChildFile ("logs")), nullptr);
    EXPECT_EQ (app::RunLog::open (scratch.folder), nullptr);
}

TEST (RunLogConsoleTee, PassesEveryByteOnAndCopiesEachCompleteLine)
{
    std::ostringstream console;
    std::vector<std::string> copied;

    {
        app::ConsoleTee tee (console, [&copied] (const std::string& line) { copied.push_back (line); });
        console << "Updating: " << 5 << "%" << std::endl;
        // A flush does not end a line: "b" and the "c" after it never get a newline, so they reach
        // the console but not the callback. The empty line is copied as "".
        console << "a\n\nb" << std::flush;
        console.put ('c');
    }

    console << "after\n"; // the stream has its own buffer back

    EXPECT_EQ (console.str(), "Updating: 5%\na\n\nbcafter\n");
    EXPECT_EQ (copied, (std::vector<std::string> { "Updating: 5%", "a", "" }));
}

TEST (RunLogConsoleTee, KeepsCopyingWhenNothingIsBehindTheStream)
{
    // Like a window's standard output on Windows: every byte is refused.
    struct RefusingBuffer : std::streambuf
    {
        // Used directly, these results would set badbit on the stream, and the next << would write
        // nothing.
        int_type overflow (int_type) override { return traits_type::eof(); }
        int sync() override { return -1; }
    } refusing;

    std::ostream console (&refusing);
    std::vector<std::string> copied;
    // Declared last, so the tee is destroyed while the stream and the vector it refers to still
    // exist.
    app::ConsoleTee tee (console, [&copied] (const std::string& line) { copied.push_back (line); });

    console << "Connected device sn:OG26A0000001" << std::endl;
    console << "Failed to write chunk @0x00000300" << std::endl;

    // The stream stays good only if the tee hides the refusals of the buffer behind it; std::endl
    // tests this for the flush too.
    EXPECT_TRUE (console.good());
    EXPECT_EQ (copied, (std::vector<std::string> { "Connected device sn:OG26A0000001", "Failed to write chunk @0x00000300" }));
}
