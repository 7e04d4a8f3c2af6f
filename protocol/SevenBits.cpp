/*
 * Moves the top bit of each byte into a header byte ahead of its group of seven, and puts it back
 * when decoding.
 */
#include "protocol/SevenBits.h"

namespace protocol
{
int encodeSevenBits (uint8_t* output, const uint8_t* input, int length)
{
    if (output == nullptr || input == nullptr || length <= 0)
        return 0;

    int written = 0;

    for (int groupStart = 0; groupStart < length; groupStart += 7)
    {
        // Reserves the header's place ahead of the data; its bits are filled in as the group is
        // read.
        auto& header = output[written++];
        header = 0;

        for (int i = 0; i < 7 && groupStart + i < length; ++i)
        {
            const auto byte = input[groupStart + i];
            output[written++] = static_cast<uint8_t> (byte & 0x7F);

            // The bytes 81 02 FF give the header 05 (bits 0 and 2), followed by 01 02 7F.
            if ((byte & 0x80) != 0)
                header = static_cast<uint8_t> (header | (1u << i));
        }
    }

    return written;
}

int decodeSevenBits (const uint8_t* input, uint8_t* output, int length)
{
    if (output == nullptr || input == nullptr)
        return 0;

    int written = 0;

    // Also ends at once for a zero or negative length, which the check above lets through.
    for (int groupStart = 0; length - groupStart >= 2; groupStart += 8)
    {
        const auto header = input[groupStart];

        for (int i = 0; i < 7 && groupStart + 1 + i < length; ++i)
        {
            auto byte = input[groupStart + 1 + i];

            if ((header & (1u << i)) != 0)
                byte = static_cast<uint8_t> (byte | 0x80);

            output[written++] = byte;
        }
    }

    return written;
}
} // namespace protocol
