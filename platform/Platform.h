#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The few things the updater asks of the operating system directly.

    The product ships for Windows, where these use the Windows API; other builds use the
    process's own arguments and the usual POSIX places. Beside them in this folder: the reader of
    system MIDI inputs (NativeMidiInput.h), Unix-domain sockets (LocalSocket.h) and the Windows
    build's picture decoding (WicImageFormats.cpp).
*/
namespace platform
{
/** The command-line arguments after the program path; empty when they cannot be read. */
juce::StringArray commandLineArguments();

/** The user's temporary folder. */
juce::File temporaryDirectory();

/** The process's current working directory. */
juce::File currentWorkingDirectory();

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

/** UTF-8 text as zero-terminated UTF-16 code units, for libraries that take wide paths. */
std::u16string utf8ToUtf16 (const std::string& text);
} // namespace platform
