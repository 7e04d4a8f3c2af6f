#pragma once

#include "app/ConsoleTee.h"
#include "app/RunLog.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace app
{
/** The run's log for the whole run of the updater, console and window alike.

    Opens a RunLog in update::logFolder() and writes at its top the updater's name and version,
    the system's name and the arguments; from then on every line printed on standard output and
    standard error goes into it as well (the streams themselves stay byte for byte as they are),
    except that of the MCU write's progress lines ("Updating: N%", printed after every chunk)
    only the first of each percentage is kept,
    and so do the lines the layers below hand on for the log only (screen changes while screen
    tracing is off). Installs the console line sink (installConsoleLineSink) either way. Without
    a log (the folder cannot be written) the run goes on with the console line sink alone, and
    nothing is said about it. */
class RunLogging
{
public:
    RunLogging (const juce::String& updaterName, const juce::String& updaterVersion, const juce::StringArray& arguments);

    /** Gives the streams their own buffers back; the console line sink stays, without the log. */
    ~RunLogging();

    /** The log of this run; null when there is none. */
    const RunLog* log() const noexcept { return runLog.get(); }

private:
    std::shared_ptr<RunLog> runLog;
    std::unique_ptr<ConsoleTee> outputCopy;
    std::unique_ptr<ConsoleTee> errorCopy;

    JUCE_DECLARE_NON_COPYABLE (RunLogging)
};
} // namespace app
