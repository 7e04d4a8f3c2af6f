#include "device/IdentifyReply.h"

#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"

#include <algorithm>

namespace qmhw
{
bool readIdentifyReply (const uint8_t* data, int length, DeviceId& id)
{
    if (! qm::isValidCommandFrame (data, length)
        || data[qm::frame::kindOffset] != wire::byteOf (wire::FrameKind::answer)
        || data[qm::frame::commandOffset] != wire::byteOf (wire::FrameCommand::identify))
        return false;

    // Only the first four decoded bytes count, and the first packed group holds seven.
    uint8_t decoded[7] = {};
    const auto packedLength = std::min (length - qm::frame::overhead, 8);
    const auto decodedLength = qm::decodeSevenBits (data + qm::frame::payloadOffset, decoded, packedLength);
    id = DeviceId::fromIdentifyReply (decoded, decodedLength, length);
    return true;
}
} // namespace qmhw
