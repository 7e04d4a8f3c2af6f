#include "device/IdentifyReply.h"

#include "protocol/CommandFrame.h"
#include "protocol/SevenBits.h"

#include <algorithm>

namespace qmhw
{
namespace
{
    constexpr uint8_t identifyReplyKind = 0x03;
    constexpr uint8_t identifyCommand = 0x12;
} // namespace

bool readIdentifyReply (const uint8_t* data, int length, DeviceId& id)
{
    if (! qm::isValidCommandFrame (data, length)
        || data[qm::frame::kindOffset] != identifyReplyKind
        || data[qm::frame::commandOffset] != identifyCommand)
        return false;

    // Only the first four decoded bytes count, and the first packed group holds seven.
    uint8_t decoded[7] = {};
    const auto packedLength = std::min (length - qm::frame::overhead, 8);
    const auto decodedLength = qm::decodeSevenBits (data + qm::frame::payloadOffset, decoded, packedLength);
    id = DeviceId::fromIdentifyReply (decoded, decodedLength, length);
    return true;
}
} // namespace qmhw
