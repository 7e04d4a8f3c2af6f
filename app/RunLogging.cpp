#include "app/RunLogging.h"

#include "app/ConsoleLineSink.h"
#include "update/LogFolder.h"

#include <iostream>

namespace app
{
namespace
{
const char* const progressPrefix = "Updating: ";

/** The console prints the MCU write's progress after every chunk, so most of its lines repeat
    the one before; the log keeps a progress line only when its percentage differs from the last
    one it kept. Called under the standard output copy's lock. */
class ProgressLinesOncePerPercent
{
public:
    bool keeps (const std::string& line)
    {
        if (line.rfind (progressPrefix, 0) != 0)
            return true;

        if (line == lastKept)
            return false;

        lastKept = line;
        return true;
    }

private:
    std::string lastKept;
};
} // namespace

RunLogging::RunLogging (const juce::String& updaterName, const juce::String& updaterVersion, const juce::StringArray& arguments)
    : runLog (RunLog::open (update::logFolder()))
{
    installConsoleLineSink (runLog);

    if (runLog == nullptr)
        return;

    runLog->write (updaterName + " " + updaterVersion);
    runLog->write ("System: " + juce::SystemStats::getOperatingSystemName());
    runLog->write ("Arguments: " + (arguments.isEmpty() ? juce::String ("none (the window)") : arguments.joinIntoString (" ")));

    outputCopy = std::make_unique<ConsoleTee> (std::cout, [log = runLog, progress = ProgressLinesOncePerPercent()] (const std::string& line) mutable
                                               {
                                                   if (progress.keeps (line))
                                                       log->write (juce::String (line));
                                               });
    errorCopy = std::make_unique<ConsoleTee> (std::cerr, [log = runLog] (const std::string& line) { log->write ("[stderr] " + juce::String (line)); });
}

RunLogging::~RunLogging()
{
    errorCopy.reset();
    outputCopy.reset();
    installConsoleLineSink();
}
} // namespace app
