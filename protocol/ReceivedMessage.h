#pragma once

#include <cstdint>

namespace protocol
{
/** The bootloader reply names (protocol::names::replies), as one byte. */
enum class ReplyName : uint8_t
{
    none,
    retFwStatus,
    retFwInfo,
    retBattStatus,
    retWriteFlash
};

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

/** The ReplyName of name, one of protocol::names::replies; ReplyName::none for any other. */
ReplyName replyNameOf (const char* name) noexcept;
} // namespace protocol
