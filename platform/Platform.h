#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The few things the updater asks of the operating system directly.

    The product ships for Windows, where these use the Windows API; other builds use the
    process's own arguments and the usual POSIX places. Nothing else in the code is
    platform-specific.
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

/** UTF-8 text as zero-terminated UTF-16 code units, for libraries that take wide paths. */
std::u16string utf8ToUtf16 (const std::string& text);
} // namespace platform
