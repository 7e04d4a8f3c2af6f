#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace protocol
{
/** Cuts received bytes into MIDI messages, however the input happens to split them.

    A SysEx message runs from the last F0 before the first F7 up to that F7; with short
    messages enabled, a control change (B0) takes three bytes and a program change (C0) two.
    Other bytes between messages are passed over. What the rules bound is how many bytes wait
    for the rest of a message, so a chattering or broken input never grows memory without limit.
*/
class SysexFramer
{
public:
    /** How a framer cuts and what it keeps. */
    struct Rules
    {
        /** B0 and C0 messages are cut as well as SysEx; without, only SysEx is looked for and
            bytes outside a SysEx message are forgotten at once. */
        bool shortMessages = true;

        /** The most bytes kept waiting between two calls of add(). */
        size_t maxPendingBytes = 0;

        /** Memory kept for reuse once the bytes that needed more are gone (keepNewest only). */
        size_t keptBufferBytes = 0;

        /** True: a SysEx message longer than maxPendingBytes (F0 and F7 included) is dropped and
            so is everything after it, and the buffer is allocated once. False: the newest
            maxPendingBytes bytes are kept and the older ones dropped. */
        bool stopAtOversizedSysex = false;
    };

    /** The device's receive path: short messages too, the newest 64 KiB kept, 4 KiB of memory
        kept for reuse. */
    static constexpr size_t receiveBufferBytes = 64 * 1024;
    static constexpr size_t keptReceiveBufferBytes = 4096;
    static Rules receivePathRules() noexcept { return { true, receiveBufferBytes, keptReceiveBufferBytes, false }; }

    /** An input that hands over SysEx data a buffer at a time: SysEx only, and a message longer
        than maxMessageBytes (F0 and F7 included) ends the framing for good. */
    static Rules sysexPieceRules (size_t maxMessageBytes) noexcept { return { false, maxMessageBytes, maxMessageBytes + 1, true }; }

    using MessageHandler = std::function<void (const uint8_t* message, size_t length)>;

    explicit SysexFramer (const Rules& rules);

    /** Adds received bytes and hands each message they complete to onMessage, in order. The
        bytes passed to onMessage are valid during the call only. Does nothing once overflowed(). */
    void add (const uint8_t* data, size_t length, const MessageHandler& onMessage);

    /** Forgets every byte waiting for the rest of its message. */
    void discardPending() noexcept;

    /** True once a SysEx message grew past the bound under stopAtOversizedSysex. */
    bool overflowed() const noexcept { return overflow; }

    /** Bytes waiting for the rest of their message. */
    size_t pendingByteCount() const noexcept { return buffer.size(); }

    /** Memory the buffer holds. */
    size_t bufferCapacity() const noexcept { return buffer.capacity(); }

private:
    struct Span
    {
        size_t start = 0, end = 0; // first and last byte, inclusive
    };

    enum class Found
    {
        nothing,
        message,
        oversized
    };

    Found findNext (size_t from, Span& found) const noexcept;
    void cut (const MessageHandler& onMessage);

    Rules rules;
    std::vector<uint8_t> buffer;
    bool overflow = false;
};
} // namespace protocol
