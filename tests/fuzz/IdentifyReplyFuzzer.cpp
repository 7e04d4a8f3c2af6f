// Feeds arbitrary bytes to the reader of the identify probe's answer.

#include "device/IdentifyReply.h"
#include "protocol/CommandFrame.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    device::DeviceId id;
    const auto length = static_cast<int> (size);

    if (! device::readIdentifyReply (data, length, id))
        return 0;

    // Only a valid frame is an answer, and its length is part of the identity.
    if (! protocol::isValidCommandFrame (data, length) || id.bytes[4] != static_cast<uint8_t> (size))
        std::abort();

    return 0;
}
