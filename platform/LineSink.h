#pragma once

#include <functional>
#include <string>

namespace platform
{
/** Where a line goes when the program that hears it prints it: the report (standard output)
    or the failure stream (standard error). */
enum class LineStream
{
    report,
    failure,
    logOnly ///< for the run's log only: a printer leaves it out
};

/** Hears one complete line (without its end of line). Called on whichever thread wrote it. */
using LineSink = std::function<void (LineStream stream, const std::string& line)>;

/** The layers below the application never print: they hand their progress and diagnostic
    lines to the one sink the application installs at start (the console printer), in the
    order they happen. Without a sink the lines go nowhere, which is what the benchmark and
    most tests want. Install it before any operation starts; installing is thread-safe. */
void setLineSink (LineSink sink);

/** Hands line to the installed sink as a report line. */
void reportLine (const std::string& line);

/** Hands line to the installed sink as a failure line. */
void reportFailureLine (const std::string& line);

/** Hands line to the installed sink for the run's log only (see LineStream::logOnly). */
void logLine (const std::string& line);
} // namespace platform
