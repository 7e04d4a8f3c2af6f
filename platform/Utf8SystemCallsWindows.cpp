/*
 * Converts UTF-8 paths to the wide strings Windows takes, and wide environment values back to
 * UTF-8.
 */
#include "platform/Utf8SystemCalls.h"

#include <windows.h>

#include <cstring>
#include <filesystem>

namespace platform
{
std::FILE* openFileForReading (const std::string& utf8Path)
{
    try
    {
        return _wfopen (std::filesystem::u8path (utf8Path).c_str(), L"rb");
    }
    catch (const std::exception&)
    {
        return nullptr; // not valid UTF-8
    }
}

std::string environmentVariable (const char* name)
{
    const std::wstring wideName (name, name + std::strlen (name));
    const auto needed = GetEnvironmentVariableW (wideName.c_str(), nullptr, 0);

    if (needed == 0)
        return {};

    std::wstring value (needed, L'\0');
    const auto length = GetEnvironmentVariableW (wideName.c_str(), value.data(), needed);
    // The first call counts the closing null, this one does not: "abc" gives needed 4 and length
    // 3, so the resize drops the null.
    value.resize (length);
    return std::filesystem::path (value).u8string();
}
} // namespace platform
