#include "app/ConsoleTee.h"

namespace app
{
ConsoleTee::ConsoleTee (std::ostream& stream, LineCopy lineCopy)
    : teed (stream), original (stream.rdbuf()), copyLine (std::move (lineCopy))
{
    teed.rdbuf (this);
}

ConsoleTee::~ConsoleTee()
{
    teed.rdbuf (original);
}

ConsoleTee::int_type ConsoleTee::overflow (int_type character)
{
    if (traits_type::eq_int_type (character, traits_type::eof()))
        return traits_type::not_eof (character);

    const auto asChar = traits_type::to_char_type (character);
    return xsputn (&asChar, 1) == 1 ? character : traits_type::eof();
}

// What the original buffer cannot take (a window on Windows has no console behind its standard
// streams) is still copied, and is not reported as a failure: a stream that went bad would drop
// every later line, the log's included.
std::streamsize ConsoleTee::xsputn (const char* text, std::streamsize count)
{
    const std::lock_guard<std::mutex> guard (lock);
    original->sputn (text, count);
    copy (text, count);
    return count;
}

int ConsoleTee::sync()
{
    const std::lock_guard<std::mutex> guard (lock);
    original->pubsync();
    return 0;
}

void ConsoleTee::copy (const char* text, std::streamsize count)
{
    for (std::streamsize i = 0; i < count; ++i)
    {
        if (text[i] == '\n')
        {
            if (copyLine)
                copyLine (partLine);

            partLine.clear();
        }
        else
        {
            partLine += text[i];
        }
    }
}
} // namespace app
