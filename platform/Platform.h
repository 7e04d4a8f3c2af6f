#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The few things the updater asks of the operating system directly.

    The product ships for Windows, where these use the Windows API; other builds use the
    process's own arguments and the usual POSIX places.

    This folder is the only place where the code differs by operating system: each system's code
    is in its own sources (...Posix.cpp or, for the futex, ...Linux.cpp, and ...Windows.cpp), which
    platform/CMakeLists.txt picks, and the headers are the same for both. Beside this header are the plain C++ pieces, which the
    wire layer and the tools use too: the TCP connection to the virtual amplifier (TcpSocket.h),
    Unix-domain sockets (LocalSocket.h), file names and environment variables in UTF-8
    (Utf8SystemCalls.h), the link-safe removal of a temporary folder (FolderRemoval.h), the
    lock-free sleep of a reply queue's reader (WordWait.h), the lock one process at a time
    holds on a file (ProcessLock.h) and the note of Ctrl+C and termination requests
    (InterruptCatcher.h). With
    JUCE, there are the reader of system MIDI inputs (NativeMidiInput.h) and the Windows build's
    picture decoding (WicImageFormats.cpp).
*/
namespace platform
{
/** The command-line arguments after the program path; empty when they cannot be read. */
juce::StringArray commandLineArguments();

/** The user's temporary folder. */
juce::File temporaryDirectory();

/** The user's own folder for what a program keeps between runs: the local application data
    folder on Windows; $XDG_STATE_HOME, else ~/.local/state, elsewhere. */
juce::File userStateDirectory();

/** The process's current working directory. */
juce::File currentWorkingDirectory();

/** The folder that holds the running program's executable file. */
juce::File executableFolder();

/** Gives a console run somewhere to print to. On Windows the updater is a window program, so
    started from a console window it has no standard output; then it attaches to that console
    and points the C and C++ streams at it. Output redirected to a file or a pipe is left alone,
    and so is every other platform. */
void attachParentConsoleIfNoOutput();

/** Ends the process with status 0 once the program is done: its ports closed, its lines said.

    On Windows the process ends here and now, with its output flushed. The usual exit unloads the
    system's MIDI driver while the driver's notification thread may still be waking up; with
    Wine's ALSA MIDI driver that thread then crashed the ending process after its last line
    (status 139 instead of 0), which on Windows shows the user an error report after a console
    run. Ending the process directly skips that unloading; nothing is left to clean up that the
    system does not take back. Elsewhere this returns, and the program ends as usual. */
void endProcess();

/** True when the program (a path, or a name looked up on the PATH) can be started.

    On POSIX systems juce::ChildProcess::start reports success as soon as the fork worked, even
    when the program then cannot be executed, so this makes the lookup execvp will make. On
    Windows starting the process reports that itself, and this is always true. */
bool canExecute (const juce::String& program);

/** True where the framework holds a window's repaints back until the display's vertical blank
    (Windows, which waits for it through DXGI). Where DXGI has no output for the window's monitor
    (remote sessions, basic display drivers, Wine) that signal never comes, and the window's
    pending repaints must be handed to the system by the program itself. */
bool repaintsWaitForVerticalBlank();

/** UTF-8 text as zero-terminated UTF-16 code units, for libraries that take wide paths. */
std::u16string utf8ToUtf16 (const std::string& text);
} // namespace platform
