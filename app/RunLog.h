#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace app
{
/** The log of one run of the updater: a file of its own, "run-<yyyy-mm-dd_HH-MM-SS>.log" after
    the time the run started, in which every line starts with the date and time it was written.

    The folder keeps the logs of the last keptRuns runs: opening a log deletes the oldest ones
    before it. A log that cannot be written is no failure: open() then gives nothing and the run
    goes on without it.

    Lines are written by a thread of the log's own, so a writer never waits for the file (under
    Wine one write can take milliseconds, and an update logs a hundred progress lines). That
    thread hands each line to the system with one write on a stream kept open, without a sync
    to the disk per line; a line still queued when the process is killed is lost, so the
    application lets the log go (which writes what is queued) before it ends the process. juce::FileLogger is not used: it echoes each line to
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

    /** Queues line, with the current date and time in front, for the log's thread; returns at
        once. Thread-safe. */
    void write (const juce::String& line);

    /** Returns once every line queued before has been handed to the system. */
    void flush();

    /** Writes what is still queued, then closes the file. */
    ~RunLog();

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
    void writeQueuedLines();

    const juce::File logFile;
    const std::unique_ptr<juce::FileOutputStream> stream; // the writer thread's only

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> queued; // under lock
    uint64_t linesQueued = 0;        // under lock
    uint64_t linesWritten = 0;       // under lock
    bool closing = false;            // under lock
    std::thread writer;              // last: started once everything above is there
};
} // namespace app
