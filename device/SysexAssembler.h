#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace device
{
/** Puts SysEx messages back together from the pieces a system MIDI input hands over one
    buffer at a time, with a bound on their length.

    A message starts with F0 and ends with F7 and may span pieces; bytes outside a message are
    dropped, and an F0 before the F7 starts the message anew. A message that grows past the
    bound is dropped, and so is every piece after it: the port is then opened afresh, so the
    buffer never grows past its one allocation.
*/
class SysexAssembler
{
public:
    using MessageHandler = std::function<void (const uint8_t* message, size_t length)>;

    /** maxMessageBytes counts F0 and F7; the buffer is allocated once, at that size. */
    explicit SysexAssembler (size_t maxMessageBytes);

    /** Adds the next piece and hands each message it completes to onMessage, in order. The
        bytes passed to onMessage are valid during the call only. */
    void add (const uint8_t* piece, size_t length, const MessageHandler& onMessage);

    /** Forgets a message begun but not ended: the system reported it broken off. */
    void discardPartialMessage() noexcept;

    /** True once a message grew past the bound; from then on every piece is dropped. */
    bool overflowed() const noexcept { return overflow; }

private:
    std::vector<uint8_t> buffer;
    size_t used = 0;
    bool inMessage = false;
    bool overflow = false;
};
} // namespace device
