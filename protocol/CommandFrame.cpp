/*
 * Builds and checks numbered command frames, both with the same checksum over the packed payload.
 */
#include "protocol/CommandFrame.h"

#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"

namespace protocol
{
uint8_t frameChecksum (const uint8_t* data, int length)
{
    uint8_t sum = 0;

    // Null data counts as empty and gives 0.
    for (int i = 0; data != nullptr && i < length; ++i)
        sum ^= data[i];

    return static_cast<uint8_t> (sum & protocol::sysex::dataMask);
}

int buildCommandFrame (uint8_t index, uint8_t kind, uint8_t command,
                       const uint8_t* payload, int payloadLength, uint8_t* output)
{
    if (output == nullptr)
        return 0;

    output[0] = protocol::sysex::start;
    output[1] = protocol::numberedFrameMarker;
    output[frame::indexOffset] = index;
    output[frame::checksumOffset] = 0;
    output[frame::kindOffset] = kind;
    output[frame::commandOffset] = command;

    int packedLength = 0;

    if (payload != nullptr && payloadLength > 0)
        packedLength = encodeSevenBits (output + frame::payloadOffset, payload, payloadLength);

    // Computed only now because it covers the packed bytes, not the caller's payload. With no
    // payload it is 0 and the frame is 7 bytes long.
    output[frame::checksumOffset] = frameChecksum (output + frame::payloadOffset, packedLength);
    output[frame::payloadOffset + packedLength] = protocol::sysex::end;
    return frame::overhead + packedLength;
}

bool isValidCommandFrame (const uint8_t* data, int length)
{
    // The length has to be checked first, since the lines below read data[length - 1] and the
    // checksum at offset 3.
    if (data == nullptr || length < frame::overhead)
        return false;

    if (data[0] != protocol::sysex::start || data[length - 1] != protocol::sysex::end)
        return false;

    // A frame of 9 bytes has 2 packed bytes to sum; one of 7 has none, so its checksum must be 0.
    return data[frame::checksumOffset]
        == frameChecksum (data + frame::payloadOffset, length - frame::overhead);
}
} // namespace protocol
