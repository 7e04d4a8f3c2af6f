#pragma once

#include "session/OperationResult.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace update
{
class AmplifierLink;
}

namespace ui
{
/** Everything the Python installation touches outside itself.

    A default-constructed environment is the real one, except for the amplifier hooks: the system
    clock and sleep, the system's interpreter paths, the package inside the running application,
    posting with juce::MessageManager::callAsync and standard output. useAmplifier() sets the
    hooks to the window's update::AmplifierLink. Tests replace the members they need to control. The child processes themselves are always real (juce::ChildProcess); "osascript"
    is looked up on the PATH.

    Threads: millisecondCounter, sleep, post and writeLine are called on the worker. The progress
    sink and the device hooks are called only on the message thread, through post or from the
    devices-changed callback (which is called there).
*/
struct PythonInstallEnvironment
{
    PythonInstallEnvironment();

    std::function<juce::uint32()> millisecondCounter;  ///< juce::Time::getMillisecondCounter
    std::function<void (int milliseconds)> sleep;      ///< juce::Thread::sleep; a fake advances its clock
    std::function<void (std::function<void()>)> post;  ///< runs a function later on the message thread
    std::function<void (const juce::String&)> writeLine; ///< one line to standard output, flushed

    juce::File systemPython;     ///< "/usr/bin/python"
    juce::File linkedPython;     ///< "/usr/local/bin/python"
    juce::File installerPackage; ///< defaultInstallerPackage()

    /** Receives each new progress value (message thread); empty shows nothing. The state sets
        this to its window's showProgress, which does nothing once the window is gone. */
    std::function<void (double)> setProgress;

    /** The progress the view shows when the task starts (the Python progress screen sets 0). */
    double initialProgress = 0.0;

    /** Millisecond-counter value at which the update flow began (kept by the main component);
        the wait for the amplifier lasts until 65 s after it. Defaults to the construction time. */
    juce::uint32 startTime = 0;

    /** Amplifier hooks (update::AmplifierLink), message thread only; empty until useAmplifier()
        or a test sets them. scanAndConnect scans and connects to the first amplifier found,
        returning true when that gave a current device. */
    std::function<bool()> hasCurrentDevice;
    std::function<void (std::function<void()>)> setDevicesChangedCallback;
    std::function<void()> startMonitoring;
    std::function<void()> stopMonitoring;
    std::function<bool()> scanAndConnect;

    /** Sets the amplifier hooks to copies of amplifier, whose device manager must outlive the
        devices-changed callback (it stays installed after the task). */
    void useAmplifier (const update::AmplifierLink& amplifier);

    /** "Contents/Resources/python-2.7.18.pkg" below the running application's own file. */
    static juce::File defaultInstallerPackage();
};

/** Makes a Python 2.7 interpreter available and waits for the amplifier; run on a worker thread.

    Installs a devices-changed callback that scans and connects (it stays installed afterwards)
    and starts monitoring; links "/usr/bin/python" to "/usr/local/bin/python" with administrator
    rights when that gives a 2.7 interpreter, else runs the bundled installer package (at most
    152 s, then it is killed); then waits until 65 s after startTime for an amplifier to be
    connected. Raises the progress to at most 0.99 on the way, stops monitoring at the end and
    returns the result code (ok or one of the Python failures of session::ResultCode). Showing the
    result (progress 1.0 and the next state) is left to the caller.
*/
session::ResultCode installPython (PythonInstallEnvironment& environment);

/** text in single quotes for a POSIX shell, each ' written as '\'', so that no character in it
    can end the word or be interpreted. */
juce::String shellQuoted (const juce::String& text);

/** text with \ and " escaped for use inside an AppleScript string literal. */
juce::String appleScriptEscaped (const juce::String& text);

/** The AppleScript that links systemPython to linkedPython with administrator rights. Paths made
    only of letters, digits and "/._-" stay bare; others are shell-quoted. */
juce::String pythonLinkScript (const juce::File& systemPython, const juce::File& linkedPython);

/** The AppleScript that runs the system installer on package with administrator rights; the
    package path is always shell-quoted. */
juce::String pythonInstallerScript (const juce::File& package);
} // namespace ui
