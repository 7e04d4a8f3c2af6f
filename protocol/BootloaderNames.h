#pragma once

#include <cstdint>

/** The bootloader's commands and replies by name in code, with the one table that spells each
    on the wire (the constants of protocol::names). */
namespace protocol
{
/** What the updater asks of the bootloader. */
enum class BootloaderCommand : uint8_t
{
    getFwStatus,
    setFwStatus,
    getFwInfo,
    getBattStatus,
    writeFlash
};

/** The bootloader's replies, as one byte; none for any other message. */
enum class ReplyName : uint8_t
{
    none,
    retFwStatus,
    retFwInfo,
    retBattStatus,
    retWriteFlash
};

/** Every bootloader reply; they all land in the default slot. */
constexpr ReplyName bootloaderReplies[] = { ReplyName::retFwStatus, ReplyName::retFwInfo, ReplyName::retBattStatus, ReplyName::retWriteFlash };

/** The command's name on the wire, e.g. "GetFwInfo". */
const char* wireName (BootloaderCommand command) noexcept;

/** The reply's name on the wire, e.g. "RetFwInfo"; "" for none. */
const char* wireName (ReplyName reply) noexcept;

/** The reply the amplifier answers command with; none for "SetFwStatus", which has no answer. */
ReplyName answerTo (BootloaderCommand command) noexcept;

/** The ReplyName whose wire name is name; none for any other. */
ReplyName replyNameOf (const char* name) noexcept;
} // namespace protocol
