#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <cstdint>
#include <mutex>
#include <string>

namespace app
{
/** The log of one run of the updater: a file of its own, "run-<yyyy-mm-dd_HH-MM-SS>.log" after
    the time the run started, in which every line starts with the date and time it was written.

    The folder keeps the logs of the last keptRuns runs, and besides them the log of every run
    that a record of the update history in the folder (update::UpdateHistory) names as failed
    within keptFailureDays before the new run started: opening a log deletes the oldest other
    ones before it. A log that cannot be written is no failure: open() then gives nothing and the run
    goes on without it.

    Each line costs one write to the system on a stream kept open: no sync to the disk and no
    time-zone lookup per line (both cost milliseconds under Wine, and an update logs a hundred
    progress lines), so a run that ends abruptly keeps every line written before. juce::FileLogger is not used: it echoes each line to
    the debugger output, which in a debug build is standard error, and that must stay as it is. */
class RunLog
{
public:
    /** The runs whose logs a folder keeps by their count, this one included. */
    static constexpr int keptRuns = 20;

    /** How long the log of a run whose update failed is kept, whatever the count. */
    static constexpr int keptFailureDays = 30;

    /** Opens a new log in folder (created when missing) for a run started at started, after
        deleting the oldest run logs so that with it at most keptRuns remain, besides the logs
        of the runs the history names as failed within keptFailureDays before started. Null
        when the folder or the file cannot be written. */
    static std::unique_ptr<RunLog> open (const juce::File& folder, juce::Time started = juce::Time::getCurrentTime());

    /** Writes line, with the current local date and time in front, in one write. Thread-safe. */
    void write (const juce::String& line);

    /** "yyyy-mm-dd HH:MM:SS.mmm" for millisSince1970 (UTC) in the zone offsetSeconds east of
        UTC, by arithmetic alone. */
    static std::string timeStamp (int64_t millisSince1970, int offsetSeconds);

    const juce::File& file() const noexcept { return logFile; }

    /** The run logs in folder, oldest first (by the start time in their names). */
    static juce::Array<juce::File> runLogsIn (const juce::File& folder);

    /** Only open() can make the key, so only open() makes a log. */
    class OpenedKey
    {
        friend class RunLog;
        OpenedKey() = default;
    };

    RunLog (OpenedKey, juce::File file, std::unique_ptr<juce::FileOutputStream> output);

private:
    const juce::File logFile;
    const int utcOffsetSeconds; // the local zone's, taken once when the log opens
    std::mutex lock;
    std::unique_ptr<juce::FileOutputStream> stream; // under lock
};
} // namespace app
