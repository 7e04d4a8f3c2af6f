#include "platform/LineSink.h"

#include <memory>
#include <mutex>

namespace platform
{
namespace
{
    // The sink is copied out under the lock and called outside it, so a sink that takes locks
    // of its own (or writes a line itself) cannot deadlock with another writer.
    std::mutex sinkLock;
    std::shared_ptr<const LineSink> installedSink;

    void write (LineStream stream, const std::string& line)
    {
        std::shared_ptr<const LineSink> sink;

        {
            const std::lock_guard<std::mutex> lock (sinkLock);
            sink = installedSink;
        }

        if (sink != nullptr && *sink)
            (*sink) (stream, line);
    }
} // namespace

void setLineSink (LineSink sink)
{
    auto shared = sink ? std::make_shared<const LineSink> (std::move (sink)) : nullptr;
    const std::lock_guard<std::mutex> lock (sinkLock);
    installedSink = std::move (shared);
}

void reportLine (const std::string& line)
{
    write (LineStream::report, line);
}

void reportFailureLine (const std::string& line)
{
    write (LineStream::failure, line);
}

void logLine (const std::string& line)
{
    write (LineStream::logOnly, line);
}
} // namespace platform
