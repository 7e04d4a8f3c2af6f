#pragma once

#include <juce_core/juce_core.h>

namespace update
{
/** The environment variable that, when set and not empty, names the folder for the run logs and
    the update history instead of the user's own one: an absolute path, or one relative to the
    working directory. Tests and CI point it at a temporary folder. */
inline constexpr const char* logFolderVariable = "ORVIK_LOG_FOLDER";

/** The folder of the run logs and the update history: the one logFolderVariable names, else on
    Windows "%LOCALAPPDATA%\Orvik GO Updater\logs", elsewhere "Orvik GO Updater/logs" in
    $XDG_STATE_HOME (when it is an absolute path) or in ~/.local/state. Only names the folder:
    it may not exist yet. */
juce::File logFolder();

/** The file that the one updater talking to an amplifier holds locked: "updater.lock" in
    logFolder(), so that a folder of its own (logFolderVariable) keeps a run apart from every
    other updater. */
juce::File updaterLockFile();
} // namespace update
