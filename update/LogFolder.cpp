#include "update/LogFolder.h"

namespace update
{
namespace
{
const char* const ownFolder = "Orvik GO Updater/logs";

/** The user's own folder for state that outlives a run. */
juce::File userStateFolder()
{
#if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::windowsLocalAppData);
#else
    const auto stateHome = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});

    if (juce::File::isAbsolutePath (stateHome))
        return juce::File (stateHome);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/state");
#endif
}
} // namespace

juce::File logFolder()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable (logFolderVariable, {});

    if (chosen.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (chosen);

    return userStateFolder().getChildFile (ownFolder);
}
} // namespace update
