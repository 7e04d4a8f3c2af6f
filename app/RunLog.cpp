#include "app/RunLog.h"

namespace app
{
namespace
{
const char* const namePrefix = "run-";
const char* const nameSuffix = ".log";

juce::String timeStamp (juce::Time time)
{
    return time.formatted ("%Y-%m-%d %H:%M:%S.") + juce::String (time.getMilliseconds()).paddedLeft ('0', 3);
}
} // namespace

RunLog::RunLog (OpenedKey, juce::File file, std::unique_ptr<juce::FileOutputStream> output)
    : logFile (std::move (file)), stream (std::move (output)), writer ([this] { writeQueuedLines(); })
{
}

RunLog::~RunLog()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        closing = true;
    }

    changed.notify_all();
    writer.join();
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

    for (int i = 0; i < logs.size() - (keptRuns - 1); ++i)
        logs.getReference (i).deleteFile();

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
    auto text = (timeStamp (juce::Time::getCurrentTime()) + "  " + line + "\n").toStdString();

    {
        const std::lock_guard<std::mutex> guard (lock);
        queued.push_back (std::move (text));
        ++linesQueued;
    }

    changed.notify_all();
}

void RunLog::flush()
{
    std::unique_lock<std::mutex> guard (lock);
    const auto target = linesQueued;
    changed.wait (guard, [this, target] { return linesWritten >= target; });
}

void RunLog::writeQueuedLines()
{
    std::vector<std::string> batch;
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        changed.wait (guard, [this] { return closing || ! queued.empty(); });

        if (queued.empty())
            return; // closing, and everything is written

        batch.swap (queued);
        guard.unlock();

        for (const auto& text : batch)
            stream->write (text.data(), text.size());

        const auto count = batch.size();
        batch.clear();
        guard.lock();
        linesWritten += count;
        changed.notify_all();
    }
}
} // namespace app
