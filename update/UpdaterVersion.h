#pragma once

#include <juce_core/juce_core.h>

namespace update
{
/** This updater's name and version as the build sets them (the project's version in
    CMakeLists.txt). Whatever shows or records them (the application, the run log, the history,
    the window) reads them here. */
inline constexpr const char* updaterName = JUCE_APPLICATION_NAME_STRING;
inline constexpr const char* updaterVersion = JUCE_APPLICATION_VERSION_STRING;

/** "Orvik GO Firmware Updater 1.0.0": the name, a space and the version. */
inline juce::String updaterNameAndVersion()
{
    return juce::String (updaterName) + " " + updaterVersion;
}
} // namespace update
