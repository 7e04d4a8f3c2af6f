/*
 * Passes file paths and environment values through the C library as unconverted bytes; an unset
 * variable reads as empty.
 */
#include "platform/Utf8SystemCalls.h"

#include <cstdlib>

namespace platform
{
std::FILE* openFileForReading (const std::string& utf8Path)
{
    return std::fopen (utf8Path.c_str(), "rb");
}

std::string environmentVariable (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? std::string (value) : std::string();
}
} // namespace platform
