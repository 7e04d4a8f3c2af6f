#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace emulator
{
/** The --trace output: one line per message ("RX F0 ... F7", "TX ...") and per plug change
    ("plugged", "unplugged"), each flushed at once so a test can follow it live.
    When disabled, nothing is printed.
*/
class Tracer
{
public:
    Tracer (bool enabled, std::FILE* output = stdout);

    void received (const uint8_t* data, size_t length);
    void sent (const uint8_t* data, size_t length);
    void plugChanged (bool plugged);

    /** A line of its own, e.g. the Bluetooth module's "bt offered". */
    void note (const std::string& line);

    /** "PREFIX" followed by the bytes as uppercase hex pairs separated by single spaces. */
    static std::string formatMessage (const char* prefix, const uint8_t* data, size_t length);

private:
    void writeLine (const std::string& line);

    bool enabled;
    std::FILE* output;
};
} // namespace emulator
