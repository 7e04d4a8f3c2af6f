#pragma once

#include "app/RunLog.h"

#include <memory>

namespace app
{
/** Prints the lines the layers below hand up (see platform/LineSink.h): report lines to
    standard output, failure lines to standard error, each ended with an end of line that
    flushes it. Lines for the log only go to log (nowhere without one). Installed once at start,
    for the console operations and the window alike. */
void installConsoleLineSink (std::shared_ptr<RunLog> log = {});
} // namespace app
