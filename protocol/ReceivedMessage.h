#pragma once

#include "protocol/BootloaderNames.h"

#include <cstdint>

namespace protocol
{
/** What a received message is: where it is routed and which reply a wait takes. */
struct MessageClass
{
    enum class Kind : uint8_t
    {
        other,
        bootloaderReply, ///< reply says which
        numberedFrame    ///< slot is its index byte
    };

    Kind kind = Kind::other;
    ReplyName reply = ReplyName::none;
    int slot = -1;
};

/** Looks at one complete message: a bootloader reply when its bytes from offset 1 on spell one
    of the reply names and it is at least two bytes longer than that name; otherwise a numbered
    frame when isValidCommandFrame() holds; otherwise other. */
MessageClass classifyMessage (const uint8_t* data, int length) noexcept;
} // namespace protocol
