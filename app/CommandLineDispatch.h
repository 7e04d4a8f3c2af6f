#pragma once

#include <juce_core/juce_core.h>

namespace app
{
/** The console operations the first command-line argument can ask for. */
enum class ConsoleCommand
{
    none, ///< no option, or an unknown one: the window opens
    path,
    reset,
    bt,
    python,
    version,
    battery
};

/** Which operation the arguments (without the program path) ask for. Only the first
    argument counts, and it must equal an option exactly. */
ConsoleCommand consoleCommandFor (const juce::StringArray& arguments);

/** Runs the console operation the arguments ask for, to completion, with a device manager of
    its own over the MIDI port backend the environment asks for; an update's record in the
    history names runLogFile, this run's log (none without one). Returns false, doing nothing,
    when they ask for the window. */
bool runConsoleCommand (const juce::StringArray& arguments, const juce::File& runLogFile = {});
} // namespace app
