/*
 * Wraps Windows calls for arguments, folders and text conversion, using the wide-character forms
 * so that names outside the ANSI code page survive. The folder functions fall back to JUCE's own
 * answer when Windows gives none that fits.
 */
#include "app/Platform.h"

#include <windows.h>
#include <shellapi.h>

namespace platform
{
juce::StringArray commandLineArguments()
{
    juce::StringArray arguments;
    int count = 0;

    if (auto** argv = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        // Starts at 1 to leave out the program path.
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (argv[i]));

        LocalFree (argv);
    }

    return arguments;
}

juce::File temporaryDirectory()
{
    wchar_t path[MAX_PATH + 1] = {};
    const auto length = GetTempPathW (MAX_PATH + 1, path);

    // Zero means failure; a length above MAX_PATH means the path did not fit and the buffer holds
    // no usable path.
    if (length == 0 || length > MAX_PATH)
        return juce::File::getSpecialLocation (juce::File::tempDirectory);

    return juce::File (juce::String (path));
}

juce::File currentWorkingDirectory()
{
    wchar_t path[MAX_PATH + 1] = {};
    const auto length = GetCurrentDirectoryW (MAX_PATH + 1, path);

    if (length == 0 || length > MAX_PATH)
        return juce::File::getCurrentWorkingDirectory();

    return juce::File (juce::String (path));
}

std::u16string utf8ToUtf16 (const std::string& text)
{
    if (text.empty())
        return {};

    const auto length = static_cast<int> (text.size());
    // The first call only measures. As the length is passed explicitly, no terminator is counted
    // and the result needs no trimming.
    const auto needed = MultiByteToWideChar (CP_UTF8, 0, text.data(), length, nullptr, 0);

    if (needed <= 0)
        return {};

    std::u16string result (static_cast<size_t> (needed), u'\0');
    MultiByteToWideChar (CP_UTF8, 0, text.data(), length, reinterpret_cast<wchar_t*> (result.data()), needed);
    return result;
}
} // namespace platform
