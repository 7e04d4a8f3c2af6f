#include "protocol/SysexFramer.h"

#include "protocol/Definitions.h"

#include <algorithm>
#include <limits>

namespace protocol
{
namespace
{
    constexpr uint8_t controlChange = 0xB0; // on channel 1; three bytes
    constexpr uint8_t programChange = 0xC0; // on channel 1; two bytes
} // namespace

SysexFramer::SysexFramer (const Rules& framingRules) : rules (framingRules)
{
    // Pieces are taken in slices that fit, so this one allocation is all the buffer ever has.
    if (rules.stopAtOversizedSysex)
        buffer.reserve (rules.maxPendingBytes + 1);
}

void SysexFramer::add (const uint8_t* data, size_t length, const MessageHandler& onMessage)
{
    if (data == nullptr || length == 0 || overflow)
        return;

    if (! rules.stopAtOversizedSysex)
    {
        buffer.insert (buffer.end(), data, data + length);
        cut (onMessage);
        return;
    }

    // Without short messages the cut does not depend on where the input splits the bytes, so
    // they can be taken in slices that fit the buffer. The waiting message is at most the bound
    // long, so each slice has room for at least one byte.
    while (length > 0 && ! overflow)
    {
        const auto slice = std::min (length, rules.maxPendingBytes + 1 - buffer.size());
        buffer.insert (buffer.end(), data, data + slice);
        cut (onMessage);
        data += slice;
        length -= slice;
    }
}

void SysexFramer::discardPending() noexcept
{
    buffer.clear();
}

void SysexFramer::cut (const MessageHandler& onMessage)
{
    Span span;
    bool foundAny = false;
    size_t consumedUpTo = 0;

    // The search goes on from the last byte of the message before: the last byte of a short
    // message may be the status byte of the next one.
    for (size_t from = 0;; from = span.end)
    {
        const auto found = findNext (from, span);

        if (found == Found::nothing)
            break;

        if (found == Found::oversized)
        {
            overflow = true;
            buffer.clear();
            return;
        }

        onMessage (buffer.data() + span.start, span.end - span.start + 1);
        consumedUpTo = span.end;
        foundAny = true;
    }

    if (foundAny)
        buffer.erase (buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t> (consumedUpTo + 1));

    if (! rules.shortMessages)
    {
        // Only the message begun last can still end: the bytes before its F0 go now.
        const auto lastStart = std::find (buffer.rbegin(), buffer.rend(), sysex::start);
        buffer.erase (buffer.begin(), lastStart == buffer.rend() ? buffer.end() : std::prev (lastStart.base()));
    }

    if (rules.stopAtOversizedSysex)
        return;

    if (buffer.size() > rules.maxPendingBytes)
        buffer.erase (buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t> (rules.maxPendingBytes));

    // A long message (or a long run of junk) once is no reason to hold its memory for good.
    if (buffer.capacity() > rules.keptBufferBytes && buffer.size() <= rules.keptBufferBytes)
        std::vector<uint8_t> (buffer.begin(), buffer.end()).swap (buffer);
}

SysexFramer::Found SysexFramer::findNext (size_t from, Span& found) const noexcept
{
    const auto size = buffer.size();
    const auto longestSysex = rules.stopAtOversizedSysex ? rules.maxPendingBytes : std::numeric_limits<size_t>::max();

    for (size_t i = from; i < size; ++i)
    {
        const auto byte = buffer[i];

        if (rules.shortMessages && (byte == controlChange || byte == programChange))
        {
            const size_t messageLength = byte == controlChange ? 3 : 2;

            if (i + messageLength > size)
                return Found::nothing;

            found = { i, i + messageLength - 1 };
            return Found::message;
        }

        if (byte == sysex::start)
        {
            auto start = i;

            for (size_t j = i + 1; j < size; ++j)
            {
                if (buffer[j] == sysex::start)
                {
                    start = j;
                    continue;
                }

                if (j - start + 1 > longestSysex)
                    return Found::oversized;

                if (buffer[j] == sysex::end)
                {
                    found = { start, j };
                    return Found::message;
                }
            }

            return Found::nothing;
        }
    }

    return Found::nothing;
}
} // namespace protocol
