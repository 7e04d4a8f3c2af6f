#include "update/LogFolder.h"

#include "platform/Platform.h"

namespace update
{
namespace
{
const char* const ownFolder = "Orvik GO Updater/logs";
} // namespace

juce::File logFolder()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable (logFolderVariable, {});

    if (chosen.isNotEmpty())
        return platform::currentWorkingDirectory().getChildFile (chosen);

    return platform::userStateDirectory().getChildFile (ownFolder);
}

juce::File updaterLockFile()
{
    return logFolder().getChildFile ("updater.lock");
}
} // namespace update
