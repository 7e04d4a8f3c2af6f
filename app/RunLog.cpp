/*
 * Creates a run's log file, thins out the older ones beside it and appends stamped lines to it.
 * open() works in a fixed order: it makes the folder, deletes old logs, then creates the new file,
 * so the new log is never among those considered for deletion. After that write() needs only the
 * open stream and the zone offset stored by the constructor.
 */
#include "app/RunLog.h"

#include "update/UpdateHistory.h"

#include <cstdio>

namespace app
{
namespace
{
const char* const namePrefix = "run-";
const char* const nameSuffix = ".log";
} // namespace

std::string RunLog::timeStamp (int64_t millisSince1970, int offsetSeconds)
{
    constexpr int64_t millisPerDay = 86400000;
    const auto local = millisSince1970 + static_cast<int64_t> (offsetSeconds) * 1000;
    auto days = local / millisPerDay;
    auto millisOfDay = local % millisPerDay;

    // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For -1 ms
    // at offset 0, day 0 and -1 become day -1 and 86399999, which prints as 1969-12-31
    // 23:59:59.999.
    if (millisOfDay < 0)
    {
        millisOfDay += millisPerDay;
        --days;
    }

    // The civil date of a day count since 1970-01-01, in 400-year eras from 0000-03-01.
    days += 719468;
    const auto era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. 1970-01-01 has dayOfEra 135080 in era 4,
    // giving (135080 - 92 + 3 - 0) / 365 = 369.
    const auto yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const auto dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years start in March here, so a leap day falls at the year's end and month lengths follow a
    // 153-day pattern per five months. Day 306 gives month 10 and day 1.
    const auto monthFromMarch = (5 * dayOfYear + 2) / 153;
    const auto day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const auto month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    // January and February belong to the previous March-based year: 369 + 1600 + 1 = 1970.
    const auto year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    char text[32];
    std::snprintf (text, sizeof (text), "%04d-%02d-%02d %02d:%02d:%02d.%03d", static_cast<int> (year), static_cast<int> (month),
                   static_cast<int> (day), static_cast<int> (millisOfDay / 3600000), static_cast<int> (millisOfDay / 60000 % 60),
                   static_cast<int> (millisOfDay / 1000 % 60), static_cast<int> (millisOfDay % 1000));
    return text;
}

RunLog::RunLog (OpenedKey, juce::File file, std::unique_ptr<juce::FileOutputStream> output)
    : logFile (std::move (file)), utcOffsetSeconds (juce::Time::getCurrentTime().getUTCOffsetSeconds()), stream (std::move (output))
{
}

juce::Array<juce::File> RunLog::runLogsIn (const juce::File& folder)
{
    auto logs = folder.findChildFiles (juce::File::findFiles, false, juce::String (namePrefix) + "*" + nameSuffix);

    // The names sort by the time the run started; two runs started in one second by their number.
    struct ByStart
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension());
        }
    } byStart;

    logs.sort (byStart);
    return logs;
}

std::unique_ptr<RunLog> RunLog::open (const juce::File& folder, juce::Time started)
{
    if (! folder.createDirectory())
        return nullptr;

    auto logs = runLogsIn (folder);
    const auto failedRuns = update::UpdateHistory (folder).runLogsOfFailuresSince (started - juce::RelativeTime::days (keptFailureDays));

    // Leaves room for the new log: of 25 logs the 6 oldest are candidates, and those of failed
    // runs are passed over without deleting a newer one instead. With 19 or fewer the loop does
    // not run.
    for (int i = 0; i < logs.size() - (keptRuns - 1); ++i)
        if (failedRuns.count (logs[i].getFileName().toStdString()) == 0)
            logs.getReference (i).deleteFile();

    // A name already taken gets a number, because FileOutputStream would append to an existing
    // file.
    const auto file = folder.getChildFile (namePrefix + started.formatted ("%Y-%m-%d_%H-%M-%S") + nameSuffix).getNonexistentSibling();
    // Unbuffered: each line goes to the system with one write, and is never synced to the disk
    // (a sync per line costs milliseconds on some systems, and an update prints a hundred).
    auto output = std::make_unique<juce::FileOutputStream> (file, 0);

    if (! output->openedOk())
        return nullptr;

    return std::make_unique<RunLog> (OpenedKey(), file, std::move (output));
}

void RunLog::write (const juce::String& line)
{
    const auto text = timeStamp (juce::Time::currentTimeMillis(), utcOffsetSeconds) + "  " + line.toStdString() + "\n";

    // Keeps lines from different threads from mixing; the text is built before the lock is taken.
    const std::lock_guard<std::mutex> guard (lock);
    stream->write (text.data(), text.size());
}
} // namespace app
