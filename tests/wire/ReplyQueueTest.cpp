// The reply queue behind each slot: order, growth, reuse of its buffers, its bound.

#include "device/ReplyQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The content repeats every 256 numbers, so messages 1 and 257 of equal length look the same.
std::vector<uint8_t> message (int number, int length)
{
    return std::vector<uint8_t> (static_cast<size_t> (length), static_cast<uint8_t> (number));
}

// Returns what pop returned, so a test can tell nothing (nullopt) from an empty message (0),
// although out is empty in both cases. The reader offers 1024 bytes; a longer message is dropped
// by the queue and never reaches out.
std::optional<int> popInto (device::ReplyQueue& queue, std::vector<uint8_t>& out)
{
    out.assign (1024, 0);
    const auto length = queue.pop (out.data(), static_cast<int> (out.size()), 10);
    out.resize (static_cast<size_t> (length.value_or (0)));
    return length;
}
} // namespace

TEST (ReplyQueue, KeepsArrivalOrderWhileGrowingAndWrappingAround)
{
    device::ReplyQueue queue;
    std::vector<uint8_t> out;
    int nextToPush = 0, nextToPop = 0;

    // Uneven rounds of pushes and pops move the ring's start around and make it grow.
    for (int round = 0; round < 20; ++round)
    {
        // Pushes outnumber pops over the rounds: the backlog is 0 after round 4, 10 after round 6
        // and 17 at the end, with up to 22 messages waiting at once.
        for (int i = 0; i < 1 + round % 7; ++i, ++nextToPush)
            queue.push (message (nextToPush, 1 + nextToPush % 300).data(), 1 + nextToPush % 300);

        for (int i = 0; i < 1 + round % 5 && nextToPop < nextToPush; ++i, ++nextToPop)
        {
            ASSERT_EQ (popInto (queue, out), 1 + nextToPop % 300);
            EXPECT_EQ (out, message (nextToPop, 1 + nextToPop % 300));
        }
    }

    EXPECT_EQ (queue.size(), static_cast<size_t> (nextToPush - nextToPop));

    for (; nextToPop < nextToPush; ++nextToPop)
    {
        ASSERT_EQ (popInto (queue, out), 1 + nextToPop % 300);
        EXPECT_EQ (out, message (nextToPop, 1 + nextToPop % 300));
    }

    EXPECT_EQ (popInto (queue, out), std::nullopt);
}

TEST (ReplyQueue, ClearingDropsEverythingAndTheQueueStaysUsable)
{
    device::ReplyQueue queue;
    const uint8_t bytes[] = { 1, 2, 3 };

    for (int i = 0; i < 9; ++i)
        queue.push (bytes, 3);

    queue.clear();
    EXPECT_EQ (queue.size(), 0u);

    // Two bytes instead of three, so a length or message left over from before the clearing would
    // show in the pop below.
    queue.push (bytes, 2);
    std::vector<uint8_t> out;
    EXPECT_EQ (popInto (queue, out), 2);
    EXPECT_EQ (out, (std::vector<uint8_t> { 1, 2 }));
}

TEST (ReplyQueue, AnEmptyMessageIsAMessageAndANullOutputReadsNothing)
{
    device::ReplyQueue queue;
    const uint8_t none[1] = {};
    queue.push (none, 0);

    // A call with no output is answered with 0 and must not consume the message, which the size of
    // 1 confirms.
    EXPECT_EQ (queue.pop (nullptr, 0, 10), 0);
    EXPECT_EQ (queue.size(), 1u);

    uint8_t out[4];
    EXPECT_EQ (queue.pop (out, sizeof (out), 10), 0);
    EXPECT_EQ (queue.size(), 0u);
}

//==============================================================================
TEST (ReplyQueueBound, AFullQueueDropsItsOldestMessagesAndCountsThem)
{
    device::ReplyQueue queue;
    // With 37 pushes more than fit, messages 0 to 36 are pushed out one by one and number 37
    // becomes the oldest one kept.
    const auto total = static_cast<int> (device::ReplyQueue::capacity) + 37;

    for (int i = 0; i < total; ++i)
        queue.push (message (i, 3).data(), 3);

    EXPECT_EQ (queue.size(), device::ReplyQueue::capacity);
    EXPECT_EQ (queue.droppedOldestCount(), 37u);

    // The newest messages are kept, in their order.
    std::vector<uint8_t> out;

    // This takes exactly capacity messages, so the pop after the loop must find nothing.
    for (int i = 37; i < total; ++i)
    {
        ASSERT_EQ (popInto (queue, out), 3);
        EXPECT_EQ (out, message (i, 3));
    }

    EXPECT_EQ (popInto (queue, out), std::nullopt);
}

TEST (ReplyQueueBound, TheMemoryOfAHugeMessageIsGivenBackOnceItIsReadOrDropped)
{
    // 60000 bytes is far more than popInto offers, so reading this message can only end in its
    // being dropped.
    const auto huge = message (7, 60000);
    std::vector<uint8_t> out;

    // Read (too long for the reader, so dropped), pushed out by newer messages, or cleared.
    for (const auto how : { "read", "pushed out", "cleared" })
    {
        // Each way gets a fresh queue, so memory released in one round cannot hide memory kept in
        // another.
        SCOPED_TRACE (how);
        device::ReplyQueue queue;
        queue.push (huge.data(), static_cast<int> (huge.size()));
        EXPECT_GE (queue.heldBufferBytes(), huge.size());

        // Comparing with a std::string compares the text; two const char pointers would be
        // compared by address. When pushing out, the first capacity - 1 small messages fill the
        // queue beside the huge one, and the last one displaces it.
        if (how == std::string ("read"))
            popInto (queue, out);
        else if (how == std::string ("pushed out"))
            for (size_t i = 0; i < device::ReplyQueue::capacity; ++i)
                queue.push (message (1, 20).data(), 20);
        else
            queue.clear();

        // The first bound is what the queue may hold if each of its capacity buffers keeps its
        // full allowance. The second shows that the huge buffer itself is gone, even if that
        // allowance adds up to more than 60000 bytes.
        EXPECT_LE (queue.heldBufferBytes(), device::ReplyQueue::capacity * device::ReplyQueue::keptBufferBytes);
        EXPECT_LT (queue.heldBufferBytes(), huge.size());
    }
}

TEST (ReplyQueueBound, AMessageTooLongForTheReaderIsSkippedAndTheReadGoesOn)
{
    struct Case
    {
        const char* what;
        bool laterMessage;   ///< a fitting message arrives during the wait
        std::optional<int> expected;
    };

    for (const auto& c : { Case { "a fitting message follows", true, 5 },
                           Case { "nothing follows", false, std::nullopt } })
    {
        SCOPED_TRACE (c.what);
        device::ReplyQueue queue;
        // Both messages, 40 and 41 bytes, are longer than the 16-byte output below, so one pop has
        // to pass over two in a row.
        queue.push (message (1, 40).data(), 40);
        queue.push (message (2, 41).data(), 41);

        // The thread refers to the queue and the case of this round, so it must be joined before
        // the round ends. It runs in both cases and merely pushes nothing in the second.
        std::thread late ([&]
        {
            // 50 ms lets the pop start waiting first and is well inside its 400 ms, so the fitting
            // message arrives during the wait.
            std::this_thread::sleep_for (std::chrono::milliseconds (50));

            if (c.laterMessage)
                queue.push (message (3, 5).data(), 5);
        });

        uint8_t out[16] = {};
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ (queue.pop (out, sizeof (out), 400), c.expected);
        const auto waited = std::chrono::steady_clock::now() - started;
        late.join();

        EXPECT_EQ (queue.droppedOversizedCount(), 2u);
        // The wait is one wait: dropping does not start it afresh.
        EXPECT_LT (waited, std::chrono::milliseconds (1000));

        if (c.laterMessage)
        {
            // The last of the five bytes is 3, so the late message was copied to its end; a piece
            // of a dropped one would have left 1 or 2 here.
            EXPECT_EQ (out[4], 3);
        }
    }
}
