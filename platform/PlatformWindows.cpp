/*
 * Answers the updater's questions to Windows, through the Windows API or, where that suffices, the
 * framework's own lookup. The functions keep no state of their own and do not call one another;
 * wide text from the system leaves as juce::String. attachParentConsoleIfNoOutput changes where
 * the process's streams lead, so lines printed before it can be lost. endProcess does not come
 * back, so whatever must still be done has to come before it.
 */
#include "platform/Platform.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

namespace platform
{
juce::StringArray commandLineArguments()
{
    juce::StringArray arguments;
    int count = 0;

    if (auto** argv = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        // Element 0 is the program path: "updater.exe -v "my file"" gives a count of 3 and the two
        // arguments -v and my file.
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (argv[i]));

        // The array and its texts are one block, so it can go only once the loop has copied them.
        LocalFree (argv);
    }

    return arguments;
}

juce::File temporaryDirectory()
{
    wchar_t path[MAX_PATH + 1] = {};
    const auto length = GetTempPathW (MAX_PATH + 1, path);

    // On success the length leaves out the terminating zero; for a path that does not fit it is
    // the size needed, and the buffer holds no usable path.
    if (length == 0 || length > MAX_PATH)
        return juce::File::getSpecialLocation (juce::File::tempDirectory);

    return juce::File (juce::String (path));
}

juce::File userStateDirectory()
{
    return juce::File::getSpecialLocation (juce::File::windowsLocalAppData);
}

juce::File currentWorkingDirectory()
{
    wchar_t path[MAX_PATH + 1] = {};
    const auto length = GetCurrentDirectoryW (MAX_PATH + 1, path);

    if (length == 0 || length > MAX_PATH)
        return juce::File::getCurrentWorkingDirectory();

    return juce::File (juce::String (path));
}

juce::File executableFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

void attachParentConsoleIfNoOutput()
{
    const auto output = GetStdHandle (STD_OUTPUT_HANDLE);

    // A file, a pipe or a console already: the output reaches whoever started us.
    if (output != nullptr && output != INVALID_HANDLE_VALUE && GetFileType (output) != FILE_TYPE_UNKNOWN)
        return;

    // Started from Explorer there is no console to attach to, and nobody to read the lines.
    if (! AttachConsole (ATTACH_PARENT_PROCESS))
        return;

    // Writes made while there was no output may have left the C++ stream in a failed state, in
    // which it drops everything; clear() makes it print again.
    if (std::freopen ("CONOUT$", "w", stdout) != nullptr)
        std::cout.clear();

    if (std::freopen ("CONOUT$", "w", stderr) != nullptr)
        std::cerr.clear();
}

void endProcess()
{
    std::cout.flush();
    std::cerr.flush();
    // Flushes every open C output stream. TerminateProcess runs no destructors or exit handlers,
    // so text still buffered would be lost.
    std::fflush (nullptr);
    TerminateProcess (GetCurrentProcess(), 0);
}

bool canExecute (const juce::String&)
{
    // Starting the process fails by itself when the program cannot be executed.
    return true;
}

bool repaintsWaitForVerticalBlank()
{
    return true;
}

std::u16string utf8ToUtf16 (const std::string& text)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return {};

    const auto length = static_cast<int> (text.size());
    // The first call only counts. With an explicit length no terminating zero is counted; the
    // string brings its own. A two-byte "é" needs one unit, a four-byte emoji two.
    const auto needed = MultiByteToWideChar (CP_UTF8, 0, text.data(), length, nullptr, 0);

    if (needed <= 0)
        return {};

    std::u16string result (static_cast<size_t> (needed), u'\0');
    MultiByteToWideChar (CP_UTF8, 0, text.data(), length, reinterpret_cast<wchar_t*> (result.data()), needed);
    return result;
}
} // namespace platform
