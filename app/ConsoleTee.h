#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace app
{
/** Sits between a standard stream and its buffer: passes every byte on unchanged, at once and in
    the same order, flushes when the stream flushes, and hands each complete line (without its
    end of line) to copyLine as well. Bytes the stream's own buffer refuses are copied all the
    same, and the stream does not go bad over them. Installed on the stream while it lives; the
    stream gets its own buffer back when it goes. Thread-safe: writers of the stream may run on
    any thread. */
class ConsoleTee : public std::streambuf
{
public:
    using LineCopy = std::function<void (const std::string& line)>;

    ConsoleTee (std::ostream& stream, LineCopy copyLine);
    ~ConsoleTee() override;

protected:
    int_type overflow (int_type character) override;
    std::streamsize xsputn (const char* text, std::streamsize count) override;
    int sync() override;

private:
    void copy (const char* text, std::streamsize count);

    std::ostream& teed;
    std::streambuf* const original;
    const LineCopy copyLine;
    std::mutex lock;
    std::string partLine; // under lock
};
} // namespace app
