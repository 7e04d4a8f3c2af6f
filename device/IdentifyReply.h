#pragma once

#include "device/DeviceId.h"

#include <cstdint>

namespace device
{
/** Reads an amplifier's answer to the identify probe: a valid numbered frame of kind 0x03 and
    command 0x12, whose first four decoded payload bytes and total length make the identity.
    Returns false for any other message; id is then left alone. */
bool readIdentifyReply (const uint8_t* data, int length, DeviceId& id);
} // namespace device
