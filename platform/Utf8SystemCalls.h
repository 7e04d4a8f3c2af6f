#pragma once

#include <cstdio>
#include <string>

/** The system calls the plain C++ parts make with text, in UTF-8 on every platform.

    On Windows the narrow calls read and give text in the ANSI code page, so a file name such as
    "Prüfung-Ω.bin", or a folder with such a name in an environment variable, would be garbled:
    there these go through the wide-character calls. Elsewhere the system's text is UTF-8 already.
*/
namespace platform
{
/** Opens the file at a UTF-8 path for reading in binary mode; null when it cannot be opened
    (or the path is not valid UTF-8). The caller closes it with std::fclose. */
std::FILE* openFileForReading (const std::string& utf8Path);

/** An environment variable as UTF-8 text; empty when unset. */
std::string environmentVariable (const char* name);
} // namespace platform
