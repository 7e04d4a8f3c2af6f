// The reply queue behind each slot: order, growth, reuse of its buffers.

#include "device/QmQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Every byte is the number modulo 256, so a popped message shows by its content which push it came
// from.
std::vector<uint8_t> message (int number, int length)
{
    return std::vector<uint8_t> (static_cast<size_t> (length), static_cast<uint8_t> (number));
}

int popInto (qmhw::QmQueue& queue, std::vector<uint8_t>& out)
{
    out.assign (1024, 0);
    const auto length = queue.pop (out.data(), static_cast<int> (out.size()), 10);
    // A negative length becomes an empty out, since casting it to size_t would ask for a huge
    // vector; the caller still gets the negative value.
    out.resize (length < 0 ? 0 : static_cast<size_t> (length));
    return length;
}
} // namespace

TEST (ReplyQueue, KeepsArrivalOrderWhileGrowingAndWrappingAround)
{
    qmhw::QmQueue queue;
    std::vector<uint8_t> out;
    int nextToPush = 0, nextToPop = 0;

    // Uneven rounds of pushes and pops move the ring's start around and make it grow.
    for (int round = 0; round < 20; ++round)
    {
        // Rounds push one to seven messages and pop one to five, so the backlog rises and falls
        // but grows overall. Lengths follow the number: message 0 has 1 byte, message 76 has 77.
        for (int i = 0; i < 1 + round % 7; ++i, ++nextToPush)
            queue.push (message (nextToPush, 1 + nextToPush % 300).data(), 1 + nextToPush % 300);

        for (int i = 0; i < 1 + round % 5 && nextToPop < nextToPush; ++i, ++nextToPop)
        {
            ASSERT_EQ (popInto (queue, out), 1 + nextToPop % 300);
            EXPECT_EQ (out, message (nextToPop, 1 + nextToPop % 300));
        }
    }

    // The rounds push 77 messages and pop 60, so 17 are left for the loop below.
    EXPECT_EQ (queue.size(), static_cast<size_t> (nextToPush - nextToPop));

    for (; nextToPop < nextToPush; ++nextToPop)
    {
        ASSERT_EQ (popInto (queue, out), 1 + nextToPop % 300);
        EXPECT_EQ (out, message (nextToPop, 1 + nextToPop % 300));
    }

    // An empty queue gives -1, which keeps it apart from a message of length 0.
    EXPECT_EQ (popInto (queue, out), -1);
}

TEST (ReplyQueue, ClearingDropsEverythingAndTheQueueStaysUsable)
{
    qmhw::QmQueue queue;
    const uint8_t bytes[] = { 1, 2, 3 };

    for (int i = 0; i < 9; ++i)
        queue.push (bytes, 3);

    queue.clear();
    EXPECT_EQ (queue.size(), 0u);

    queue.push (bytes, 2);
    std::vector<uint8_t> out;
    EXPECT_EQ (popInto (queue, out), 2);
    EXPECT_EQ (out, (std::vector<uint8_t> { 1, 2 }));
}

TEST (ReplyQueue, AnEmptyMessageIsAMessageAndANullOutputReadsNothing)
{
    qmhw::QmQueue queue;
    const uint8_t none[1] = {};
    queue.push (none, 0);

    // Both pops return 0, so only the size tells them apart: without an output the message stays
    // queued, with one it is taken.
    EXPECT_EQ (queue.pop (nullptr, 0, 10), 0);
    EXPECT_EQ (queue.size(), 1u);

    uint8_t out[4];
    EXPECT_EQ (queue.pop (out, sizeof (out), 10), 0);
    EXPECT_EQ (queue.size(), 0u);
}
