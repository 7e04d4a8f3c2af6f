// Cutting received bytes into messages: the device's receive path (short messages too, the
// newest bytes kept) and an input that hands over SysEx a buffer at a time (SysEx only, an
// oversized message ends it), whatever the deliveries cut the stream into.

#include "protocol/SysexFramer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using protocol::SysexFramer;

/** Adds bytes and returns every message handed out. */
std::vector<Bytes> add (SysexFramer& framer, const Bytes& bytes)
{
    // Messages are copied inside the callback, so the result does not depend on the framer's
    // buffer after add returns. An empty result means that this delivery completed nothing.
    std::vector<Bytes> messages;
    framer.add (bytes.data(), bytes.size(), [&] (const uint8_t* message, size_t length) { messages.emplace_back (message, message + length); });
    return messages;
}

// These rules also find short messages and keep bytes that fit no message yet, as the pending
// counts in the table show.
const auto receivePath = SysexFramer::receivePathRules();
// These rules take SysEx only and drop bytes outside a message at once. The bound of 64 is longer
// than any message the tests send under them, so they do not overflow.
const auto pieces = SysexFramer::sysexPieceRules (64);
} // namespace

TEST (SysexFramer, CutsEachDeliveryIntoTheMessagesItCompletes)
{
    // One delivery, the messages it completes and the bytes still held afterwards. The steps of a
    // case feed the same framer, so a message begun in one step may end in a later one.
    struct Step
    {
        Bytes delivered;
        std::vector<Bytes> messages;
        // The two rule sets differ here: a passed-over note on leaves 3 bytes pending on the
        // receive path, while stray bytes leave 0 with the SysEx pieces.
        size_t pending;
    };

    // Short messages may overlap on the receive path: in B0 07 B0 07 64 the third byte ends the
    // first control change and also begins the second, so five bytes give two messages of three.
    const struct
    {
        std::string name;
        SysexFramer::Rules rules;
        std::vector<Step> steps;
        // Overflow ends the framing for good. With a bound of 8, four bytes are held, the next
        // five would make nine, and from then on nothing is pending and even a whole F0 01 F7 is
        // dropped.
        bool overflowed;
    } cases[] = {
        // The device's receive path.
        { "sysex", receivePath, { { { 0xF0, 0x01, 0xF7 }, { { 0xF0, 0x01, 0xF7 } }, 0 } }, false },
        { "a later F0 restarts the message", receivePath, { { { 0xF0, 0x11, 0xF0, 0x22, 0xF7 }, { { 0xF0, 0x22, 0xF7 } }, 0 } }, false },
        { "stray bytes before", receivePath, { { { 0x01, 0x90, 0x40, 0xF0, 0xF7 }, { { 0xF0, 0xF7 } }, 0 } }, false },
        { "control change", receivePath, { { { 0xB0, 0x07, 0x64 }, { { 0xB0, 0x07, 0x64 } }, 0 } }, false },
        { "unfinished control change", receivePath, { { { 0xB0, 0x07 }, {}, 2 } }, false },
        { "program change", receivePath, { { { 0x05, 0xC0, 0x03 }, { { 0xC0, 0x03 } }, 0 } }, false },
        { "unfinished sysex", receivePath, { { { 0xF0, 0x01, 0x02 }, {}, 3 } }, false },
        { "note on channel 1 is passed over", receivePath, { { { 0x90, 0x3C, 0x40 }, {}, 3 } }, false },
        { "control change on channel 2 is passed over", receivePath, { { { 0xB1, 0x07, 0x64 }, {}, 3 } }, false },
        { "the last byte of a control change may start the next message", receivePath,
          { { { 0xB0, 0x07, 0xB0, 0x07, 0x64 }, { { 0xB0, 0x07, 0xB0 }, { 0xB0, 0x07, 0x64 } }, 0 } }, false },
        { "two messages delivered together, in order", receivePath,
          { { { 0xF0, 'R', 0x01, 0xF7, 0xF0, 'R', 0x00, 0xF7 }, { { 0xF0, 'R', 0x01, 0xF7 }, { 0xF0, 'R', 0x00, 0xF7 } }, 0 } }, false },
        { "a message delivered in parts comes once its end arrives", receivePath,
          { { { 0xF0, 'R', 'e', 't', 'F' }, {}, 5 }, { { 'w', 0x01, 0xF7 }, { { 0xF0, 'R', 'e', 't', 'F', 'w', 0x01, 0xF7 } }, 0 } }, false },

        // SysEx a buffer at a time.
        { "one message in one buffer", pieces, { { { 0xF0, 0x01, 0x02, 0xF7 }, { { 0xF0, 0x01, 0x02, 0xF7 } }, 0 } }, false },
        { "one message over three buffers", pieces,
          { { { 0xF0, 0x01 }, {}, 2 }, { { 0x02 }, {}, 3 }, { { 0x03, 0xF7 }, { { 0xF0, 0x01, 0x02, 0x03, 0xF7 } }, 0 } }, false },
        { "two messages in one buffer", pieces, { { { 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7 }, { { 0xF0, 0x01, 0xF7 }, { 0xF0, 0x02, 0xF7 } }, 0 } }, false },
        { "the end of one and the start of the next", pieces,
          { { { 0xF0, 0x01 }, {}, 2 }, { { 0xF7, 0xF0, 0x02 }, { { 0xF0, 0x01, 0xF7 } }, 2 }, { { 0xF7 }, { { 0xF0, 0x02, 0xF7 } }, 0 } }, false },
        { "bytes outside a message are dropped", pieces, { { { 0x05, 0xF7, 0xF0, 0x01, 0xF7, 0x06 }, { { 0xF0, 0x01, 0xF7 } }, 0 } }, false },
        { "an F0 before the F7 starts the message anew", pieces,
          { { { 0xF0, 0x01, 0x02 }, {}, 3 }, { { 0x05, 0xF0, 0x03 }, {}, 2 }, { { 0xF7 }, { { 0xF0, 0x03, 0xF7 } }, 0 } }, false },
        { "an empty buffer changes nothing", pieces, { { { 0xF0, 0x01 }, {}, 2 }, { {}, {}, 2 }, { { 0xF7 }, { { 0xF0, 0x01, 0xF7 } }, 0 } }, false },
        { "short messages are not looked for", pieces, { { { 0xB0, 0x07, 0x64, 0xC0, 0x03 }, {}, 0 } }, false },

        // Eight bytes in all, F0 and F7 included, pass; one more drops the message and everything after.
        { "a message at the bound passes, one byte longer ends the framing", SysexFramer::sysexPieceRules (8),
          { { { 0xF0, 1, 2, 3, 4, 5, 6, 0xF7 }, { { 0xF0, 1, 2, 3, 4, 5, 6, 0xF7 } }, 0 },
            { { 0xF0, 1, 2, 3 }, {}, 4 },
            { { 4, 5, 6, 7, 0xF7 }, {}, 0 },
            { { 0xF0, 0x01, 0xF7 }, {}, 0 } },
          true },
        { "a message that outgrows the bound before an F0 restarts it ends the framing", SysexFramer::sysexPieceRules (8),
          { { { 0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0xF0, 0x01, 0xF7 }, {}, 0 } }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The framer is new for each case but kept across its steps, because the bytes carried
        // over between deliveries are what is being tested.
        SysexFramer framer (c.rules);

        for (size_t step = 0; step < c.steps.size(); ++step)
        {
            SCOPED_TRACE ("delivery " + std::to_string (step + 1));
            EXPECT_EQ (add (framer, c.steps[step].delivered), c.steps[step].messages);
            EXPECT_EQ (framer.pendingByteCount(), c.steps[step].pending);
        }

        // Asked after the last step, so in the case that overflows at its third delivery the flag
        // must survive the fourth.
        EXPECT_EQ (framer.overflowed(), c.overflowed);
    }
}

TEST (SysexFramer, AMessageBrokenOffIsForgottenAndTheNextOneComesWhole)
{
    SysexFramer framer (pieces);
    EXPECT_TRUE (add (framer, { 0xF0, 0x01, 0x02 }).empty());

    // Without this call the 0x03 and F7 below would complete the old start and hand out F0 01 02
    // 03 F7.
    framer.discardPending();

    // The rest of the broken message has no F0 of its own, so it is dropped too.
    EXPECT_EQ (add (framer, { 0x03, 0xF7, 0xF0, 0x04, 0xF7 }), (std::vector<Bytes> { { 0xF0, 0x04, 0xF7 } }));
}

TEST (SysexFramer, TheReceivePathStaysBoundedWhenNoMessageEndsAndGivesTheMemoryBack)
{
    SysexFramer framer (receivePath);
    // 0x55 neither starts nor ends a message, so nothing is ever completed and the bytes can only
    // pile up.
    const Bytes chunk (4096, 0x55);

    for (int i = 0; i < 40; ++i)
        add (framer, chunk);

    // 40 chunks make 163840 bytes, which has to be at least the bound for this equality to hold;
    // if receiveBufferBytes is raised above that, more chunks are needed.
    EXPECT_EQ (framer.pendingByteCount(), SysexFramer::receiveBufferBytes);

    // Complete messages still come through afterwards, and the memory the endless message took
    // is given back once it is gone.
    add (framer, { 0xF7 });
    // The lone F7 finds no F0 before it and completes nothing. This message does, and the stray
    // bytes in front of it leave the buffer with it, hence the pending count of 0.
    EXPECT_EQ (add (framer, { 0xF0, 0x01, 0xF7 }), (std::vector<Bytes> { { 0xF0, 0x01, 0xF7 } }));
    EXPECT_EQ (framer.pendingByteCount(), 0u);
    // An empty buffer can still own its memory, so the capacity is checked as well as the count.
    EXPECT_LE (framer.bufferCapacity(), SysexFramer::keptReceiveBufferBytes);
}

TEST (SysexFramer, PiecesNeverGrowTheBufferPastItsOneAllocation)
{
    SysexFramer framer (SysexFramer::sysexPieceRules (1024));
    // Taken before any byte is added, so the equality at the end means that no delivery made the
    // buffer grow.
    const auto allocated = framer.bufferCapacity();
    // 1000 bytes including F0 and F7, just under the bound of 1024, so the message nearly fills
    // the buffer and still passes.
    Bytes longMessage (1000, 0x11);
    longMessage.front() = 0xF0;
    longMessage.back() = 0xF7;

    std::vector<Bytes> messages;

    // The pieces are 256, 256, 256 and 232 bytes; std::min keeps the last one from running past
    // the end. Only the fourth holds the F7, so the message comes out there, once.
    for (size_t at = 0; at < longMessage.size(); at += 256)
        for (auto& message : add (framer, Bytes (longMessage.begin() + static_cast<std::ptrdiff_t> (at),
                                                 longMessage.begin() + static_cast<std::ptrdiff_t> (std::min (at + 256, longMessage.size())))))
            messages.push_back (message);

    EXPECT_EQ (messages, std::vector<Bytes> { longMessage });
    EXPECT_TRUE (add (framer, Bytes (3000, 0x22)).empty()); // stray bytes, more than the bound in one delivery
    EXPECT_EQ (framer.bufferCapacity(), allocated);
    // The 3000 stray bytes belong to no open message, so they do not count towards the bound and
    // the framer keeps working.
    EXPECT_FALSE (framer.overflowed());
}
