#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

namespace app
{
/** The log of one run of the updater: a file of its own, "run-<yyyy-mm-dd_HH-MM-SS>.log" after
    the time the run started, in which every line starts with the date and time it was written.

    The folder keeps the logs of the last keptRuns runs: opening a log deletes the oldest ones
    before it. A log that cannot be written is no failure: open() then gives nothing and the run
    goes on without it.

    Each line is handed to the system with one write on a stream kept open (no buffer of its
    own, no sync to the disk per line), so a run that ends abruptly keeps every line written
    before. juce::FileLogger is not used: it echoes each line to
    the debugger output, which in a debug build is standard error, and that must stay as it is. */
class RunLog
{
public:
    /** The runs whose logs a folder keeps, this one included. */
    static constexpr int keptRuns = 20;

    /** Opens a new log in folder (created when missing) for a run started at started, after
        deleting the oldest run logs so that with it at most keptRuns remain. Null when the
        folder or the file cannot be written. */
    static std::unique_ptr<RunLog> open (const juce::File& folder, juce::Time started = juce::Time::getCurrentTime());

    /** Writes line, with the current date and time in front, in one write. Thread-safe. */
    void write (const juce::String& line);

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
    std::mutex lock;
    std::unique_ptr<juce::FileOutputStream> stream; // under lock
};
} // namespace app
