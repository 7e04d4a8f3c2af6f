/*
 * Scans bytes one by one, keeping its progress in members between add calls so that a message can
 * span pieces. Discarding a partial message leaves overflow set.
 */
#include "device/SysexAssembler.h"

namespace device
{
SysexAssembler::SysexAssembler (size_t maxMessageBytes) : buffer (maxMessageBytes) {}

void SysexAssembler::add (const uint8_t* piece, size_t length, const MessageHandler& onMessage)
{
    for (size_t i = 0; i < length && ! overflow; ++i)
    {
        const auto byte = piece[i];

        if (byte == 0xF0)
        {
            inMessage = true;
            used = 0;
        }
        else if (! inMessage)
        {
            continue;
        }

        // Checked before storing, so a message that exactly fills the buffer is still delivered:
        // with bound 4, F0 01 02 F7 passes.
        if (used == buffer.size())
        {
            overflow = true;
            discardPartialMessage();
            return;
        }

        buffer[used++] = byte;

        if (byte == 0xF7)
        {
            inMessage = false;
            onMessage (buffer.data(), used);
            used = 0;
        }
    }
}

void SysexAssembler::discardPartialMessage() noexcept
{
    used = 0;
    inMessage = false;
}
} // namespace device
