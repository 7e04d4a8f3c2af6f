#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace update
{
struct FileCloser
{
    void operator() (std::FILE* file) const { std::fclose (file); }
};

using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

/** Opens the file at a UTF-8 path for reading in binary mode; null when it cannot be opened.

    Names outside ASCII, such as "Prüfung-Ω.bin", are found on Windows too
    (platform/Utf8SystemCalls.h).
*/
UniqueFile openForReading (const std::string& utf8Path);
} // namespace update
