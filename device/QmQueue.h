#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qmhw
{
/** A thread-safe FIFO of complete messages behind one reply slot.

    The MIDI input thread pushes copies of messages; a session thread pops them with a time-out.
    Always held through a std::shared_ptr, so a reader keeps its queue alive after the slot
    has been released.

    Entries live in a ring of byte buffers that are reused once read, so a steady exchange
    (one request, one reply) allocates nothing after the first few messages.
*/
class QmQueue
{
public:
    /** Appends a copy of the message and wakes one waiting reader. */
    void push (const uint8_t* data, int length);

    /** Waits for the oldest message and copies it into out, which holds outSize bytes.

        Returns the message's length, 0 at once when out is null, and -1 when nothing
        arrived within timeoutMs (0 waits without limit) or when the message is longer than
        outSize, in which case the message is dropped rather than cut.
    */
    int pop (uint8_t* out, int outSize, int timeoutMs);

    /** Drops every queued message. */
    void clear();

    /** Number of queued messages. */
    size_t size() const;

private:
    std::vector<uint8_t>& slotAt (size_t position) { return ring[(head + position) % ring.size()]; }
    void grow();

    mutable std::mutex mutex;
    std::condition_variable messageArrived;
    std::vector<std::vector<uint8_t>> ring;
    size_t head = 0, count = 0;
};
} // namespace qmhw
