// Putting SysEx messages back together from the buffers a system MIDI input fills one at a
// time: messages across buffers, several in one, stray bytes, broken-off and oversized ones.

#include "device/SysexAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

/** Feeds the pieces in order and returns every message handed out. */
std::vector<Bytes> assemble (device::SysexAssembler& assembler, const std::vector<Bytes>& pieces)
{
    std::vector<Bytes> messages;

    for (const auto& piece : pieces)
        assembler.add (piece.data(), piece.size(), [&] (const uint8_t* message, size_t length)
                       { messages.emplace_back (message, message + length); });

    return messages;
}
} // namespace

TEST (SysexAssembler, HandsOutEachWholeMessageWhateverTheBuffersCutItInto)
{
    const struct
    {
        std::string name;
        std::vector<Bytes> pieces;
        std::vector<Bytes> messages;
    } cases[] = {
        { "one message in one buffer", { { 0xF0, 0x01, 0x02, 0xF7 } }, { { 0xF0, 0x01, 0x02, 0xF7 } } },
        { "one message over three buffers", { { 0xF0, 0x01 }, { 0x02 }, { 0x03, 0xF7 } }, { { 0xF0, 0x01, 0x02, 0x03, 0xF7 } } },
        { "two messages in one buffer", { { 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7 } }, { { 0xF0, 0x01, 0xF7 }, { 0xF0, 0x02, 0xF7 } } },
        { "the end of one and the start of the next", { { 0xF0, 0x01 }, { 0xF7, 0xF0, 0x02 }, { 0xF7 } },
          { { 0xF0, 0x01, 0xF7 }, { 0xF0, 0x02, 0xF7 } } },
        { "bytes outside a message are dropped", { { 0x05, 0xF7, 0xF0, 0x01, 0xF7, 0x06 } }, { { 0xF0, 0x01, 0xF7 } } },
        { "an F0 before the F7 starts the message anew", { { 0xF0, 0x01, 0x02 }, { 0xF0, 0x03, 0xF7 } }, { { 0xF0, 0x03, 0xF7 } } },
        { "an empty buffer changes nothing", { { 0xF0, 0x01 }, {}, { 0xF7 } }, { { 0xF0, 0x01, 0xF7 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        device::SysexAssembler assembler (64);
        EXPECT_EQ (assemble (assembler, c.pieces), c.messages);
        EXPECT_FALSE (assembler.overflowed());
    }
}

TEST (SysexAssembler, AMessageBrokenOffIsForgottenAndTheNextOneComesWhole)
{
    device::SysexAssembler assembler (64);
    EXPECT_TRUE (assemble (assembler, { { 0xF0, 0x01, 0x02 } }).empty());

    assembler.discardPartialMessage();

    // The rest of the broken message has no F0 of its own, so it is dropped too.
    EXPECT_EQ (assemble (assembler, { { 0x03, 0xF7, 0xF0, 0x04, 0xF7 } }), (std::vector<Bytes> { { 0xF0, 0x04, 0xF7 } }));
}

TEST (SysexAssembler, AMessageAtTheBoundPassesAndOneByteMoreDropsItAndEverythingAfter)
{
    // Eight bytes in all, F0 and F7 included.
    const Bytes atTheBound { 0xF0, 1, 2, 3, 4, 5, 6, 0xF7 };
    const Bytes oneMore { 0xF0, 1, 2, 3, 4, 5, 6, 7, 0xF7 };

    device::SysexAssembler assembler (8);
    EXPECT_EQ (assemble (assembler, { atTheBound }), (std::vector<Bytes> { atTheBound }));

    // The oversized one arrives in two buffers; it and every later message are dropped.
    EXPECT_TRUE (assemble (assembler, { Bytes (oneMore.begin(), oneMore.begin() + 4), Bytes (oneMore.begin() + 4, oneMore.end()),
                                        { 0xF0, 0x01, 0xF7 } })
                     .empty());
    EXPECT_TRUE (assembler.overflowed());
}
