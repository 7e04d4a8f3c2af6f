/*
 * Picks identify answers out of incoming MIDI messages and turns each into the identity that
 * discovery lists.
 */
#include "device/IdentifyReply.h"

#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"

#include <algorithm>

namespace device
{
bool readIdentifyReply (const uint8_t* data, int length, DeviceId& id)
{
    // The frame check runs first, so the kind and command bytes are read only from a valid frame.
    if (! protocol::isValidCommandFrame (data, length)
        || data[protocol::frame::kindOffset] != protocol::byteOf (protocol::FrameKind::answer)
        || data[protocol::frame::commandOffset] != protocol::byteOf (protocol::FrameCommand::identify))
        return false;

    // Only the first four decoded bytes count, and the first packed group holds seven.
    uint8_t decoded[7] = {};
    // The cap keeps decoding within the buffer: 20 payload bytes become 8.
    const auto packedLength = std::min (length - protocol::frame::overhead, 8);
    const auto decodedLength = protocol::decodeSevenBits (data + protocol::frame::payloadOffset, decoded, packedLength);
    // Passes the whole message's length, not the capped one.
    id = DeviceId::fromIdentifyReply (decoded, decodedLength, length);
    return true;
}
} // namespace device
