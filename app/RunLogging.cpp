/*
 * Opens the run's log, writes its heading lines and then copies standard output and standard error
 * into it; the destructor ends the copying in reverse order before the log is let go.
 */
#include "app/RunLogging.h"

#include "app/ConsoleLineSink.h"
#include "update/LogFolder.h"

#include <iostream>

namespace app
{
RunLogging::RunLogging (const juce::String& updaterName, const juce::String& updaterVersion, const juce::StringArray& arguments)
    : runLog (RunLog::open (update::logFolder()))
{
    installConsoleLineSink (runLog);

    if (runLog == nullptr)
        return;

    runLog->write (updaterName + " " + updaterVersion);
    runLog->write ("System: " + juce::SystemStats::getOperatingSystemName());
    runLog->write ("Arguments: " + (arguments.isEmpty() ? juce::String ("none (the window)") : arguments.joinIntoString (" ")));

    // Both copiers hold a share of the log, so it stays open as long as either can still be
    // called.
    const auto copyTo = [log = runLog] (const char* stream)
    { return [log, stream] (const std::string& line) { log->write (juce::String (stream) + juce::String (line)); }; };

    outputCopy = std::make_unique<ConsoleTee> (std::cout, copyTo (""));
    errorCopy = std::make_unique<ConsoleTee> (std::cerr, copyTo ("[stderr] "));
}

RunLogging::~RunLogging()
{
    errorCopy.reset();
    outputCopy.reset();
    installConsoleLineSink();
}
} // namespace app
