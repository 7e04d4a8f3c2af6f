#pragma once

// The wire tests see the sessions' lines as the console does: a printing sink is installed
// when the test program starts, so testing::internal::CaptureStdout() and CaptureStderr()
// keep seeing every report and failure line. CapturedLines replaces it for one test.

#include "platform/LineSink.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace wiretest
{
/** Installs the sink the application installs: report lines to std::cout, failure lines to
    std::cerr, each ended with std::endl. */
void installPrintingLineSink();

/** While it lives, every report and failure line goes to it alone, in order; afterwards the
    printing sink is back. */
class CapturedLines
{
public:
    using Line = std::pair<platform::LineStream, std::string>;

    CapturedLines();
    ~CapturedLines();

    CapturedLines (const CapturedLines&) = delete;
    CapturedLines& operator= (const CapturedLines&) = delete;

    /** Every line heard so far, with its stream. */
    std::vector<Line> lines() const;

    /** The lines of one stream, in order. */
    std::vector<std::string> of (platform::LineStream stream) const;

private:
    mutable std::mutex lock;
    std::vector<Line> heard;
};
} // namespace wiretest
