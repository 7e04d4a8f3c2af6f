#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace device
{
/** A thread-safe FIFO of complete messages behind one reply slot.

    The MIDI input thread pushes copies of messages; a session thread pops them with a time-out.
    Always held through a std::shared_ptr, so a reader keeps its queue alive after the slot
    has been released.

    Entries live in a ring of byte buffers that are reused once read, so a steady exchange
    (one request, one reply) allocates nothing after the first few messages.

    The queue holds at most capacity messages: a chattering amplifier must not grow memory
    without limit. When it is full, the oldest message is dropped (and counted) to make room,
    since the newest is the likeliest answer to the request a reader is waiting on.
*/
class ReplyQueue
{
public:
    /** Most messages held at once. */
    static constexpr size_t capacity = 64;

    /** Buffer memory an entry keeps for reuse. A longer message's buffer is given back once the
        message is read or dropped, so one huge message does not stay in memory for good. */
    static constexpr size_t keptBufferBytes = 4096;

    /** Appends a copy of the message, with a tag byte the reader gets back, and wakes one
        waiting reader; drops the oldest message first when the queue is full. */
    void push (const uint8_t* data, int length, uint8_t tag = 0);

    /** Waits for the oldest message that fits out (outSize bytes) and copies it there.

        A message longer than outSize is dropped (and counted) rather than cut, and the wait
        goes on for the next one within the same timeoutMs. Returns the message's length, 0 at
        once when out is null, and nothing when no message arrived within timeoutMs (0 waits
        without limit). The message's tag goes to tag, when given.
    */
    std::optional<int> pop (uint8_t* out, int outSize, int timeoutMs, uint8_t* tag = nullptr);

    /** Drops every queued message. */
    void clear();

    /** Number of queued messages. */
    size_t size() const;

    /** Messages dropped because the queue was full. */
    uint64_t droppedOldestCount() const;

    /** Messages dropped because they did not fit a reader's buffer. */
    uint64_t droppedOversizedCount() const;

    /** Memory the entries' buffers hold, queued messages and spare room together. */
    size_t heldBufferBytes() const;

private:
    std::vector<uint8_t>& entryAt (size_t position) { return ring[(head + position) % ring.size()]; }
    uint8_t& tagAt (size_t position) { return tags[(head + position) % tags.size()]; }
    void grow();

    /** Empties an entry's buffer, keeping at most keptBufferBytes of memory for reuse. */
    static void empty (std::vector<uint8_t>& buffer);

    mutable std::mutex mutex;
    // A reader sleeps on the count of pushes itself (platform/WordWait.h), not on a condition
    // variable, so it takes the mutex back uncontended.
    std::atomic<uint32_t> pushes { 0 };      ///< changed under mutex by every push
    std::atomic<int> sleepingReaders { 0 };
    std::vector<std::vector<uint8_t>> ring;
    std::vector<uint8_t> tags; ///< one per entry of ring, at the same positions
    size_t head = 0, count = 0;
    uint64_t droppedOldest = 0, droppedOversized = 0;
};
} // namespace device
