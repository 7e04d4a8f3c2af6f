/*
 * Prints trace lines to a stream, where the enabled flag is checked by each public call that
 * prints, before any text is built. All output goes through writeLine, which flushes after each
 * line.
 */
#include "tools/emulator/Tracer.h"

namespace emulator
{
Tracer::Tracer (bool isEnabled, std::FILE* stream) : enabled (isEnabled), output (stream) {}

// The bytes F0 and 7F with prefix "RX" give "RX F0 7F". Null data or length 0 gives the prefix
// alone.
std::string Tracer::formatMessage (const char* prefix, const uint8_t* data, size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string line (prefix);
    // Each byte adds exactly three characters, a space and two digits.
    line.reserve (line.size() + 3 * length);

    for (size_t i = 0; data != nullptr && i < length; ++i)
    {
        line += ' ';
        line += digits[data[i] >> 4];
        line += digits[data[i] & 0x0F];
    }

    return line;
}

void Tracer::received (const uint8_t* data, size_t length)
{
    if (enabled)
        writeLine (formatMessage ("RX", data, length));
}

void Tracer::sent (const uint8_t* data, size_t length)
{
    if (enabled)
        writeLine (formatMessage ("TX", data, length));
}

void Tracer::plugChanged (bool plugged)
{
    if (enabled)
        writeLine (plugged ? "plugged" : "unplugged");
}

void Tracer::writeLine (const std::string& line)
{
    std::fputs (line.c_str(), output);
    std::fputc ('\n', output);
    std::fflush (output);
}

void Tracer::note (const std::string& line)
{
    if (enabled)
        writeLine (line);
}
} // namespace emulator
