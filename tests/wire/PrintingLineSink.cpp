/*
 * Sends the platform's lines either to the console or into a list a test can read. Both ways
 * replace the same sink, so the one set last gets the lines. A capture ends by setting the
 * printing sink, not the one before it, so captures do not nest.
 */
#include "wire/PrintingLineSink.h"

#include <iostream>

namespace wiretest
{
namespace
{
    /** Installed before main, so that every test, whatever its order, starts with it. */
    const bool printingSinkInstalled = (installPrintingLineSink(), true);
} // namespace

void installPrintingLineSink()
{
    platform::setLineSink ([] (platform::LineStream stream, const std::string& line)
                     {
                         auto& out = stream == platform::LineStream::failure ? std::cerr : std::cout;
                         out << line << std::endl;
                     });
}

CapturedLines::CapturedLines()
{
    platform::setLineSink ([this] (platform::LineStream stream, const std::string& line)
                     {
                         const std::lock_guard<std::mutex> guard (lock);
                         heard.emplace_back (stream, line);
                     });
}

CapturedLines::~CapturedLines()
{
    // The capturing sink holds this, so it is replaced before the mutex and the list are
    // destroyed.
    installPrintingLineSink();
}

std::vector<CapturedLines::Line> CapturedLines::lines() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return heard;
}

std::vector<std::string> CapturedLines::of (platform::LineStream stream) const
{
    std::vector<std::string> chosen;

    // lines() locks and returns a copy; holding the lock here as well would lock the same
    // std::mutex twice.
    for (const auto& line : lines())
        if (line.first == stream)
            chosen.push_back (line.second);

    return chosen;
}
} // namespace wiretest
