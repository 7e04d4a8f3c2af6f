#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace files
{
struct FileCloser
{
    void operator() (std::FILE* file) const { std::fclose (file); }
};

using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

/** Opens the file at a UTF-8 path for reading in binary mode; null when it cannot be opened.

    On Windows the narrow file functions read a path in the ANSI code page, so a name such as
    "Prüfung-Ω.bin" would not be found: the path goes to the wide-character call instead.
*/
UniqueFile openForReading (const std::string& utf8Path);
} // namespace files
