/*
 * Maps --drop-reply names to ReplyKind and back to protocol::ReplyName, relying on the bootloader
 * kinds having the same numeric values in both enums.
 */
#include "tools/emulator/FaultOptions.h"

#include <utility>

namespace emulator
{
protocol::ReplyName bootloaderReplyOf (ReplyKind kind) noexcept
{
    // Matches by number, so deviceName (retWriteFlash + 1) and the kinds after it must not equal a
    // reply listed here.
    for (const auto reply : protocol::bootloaderReplies)
        if (static_cast<uint8_t> (reply) == static_cast<uint8_t> (kind))
            return reply;

    return protocol::ReplyName::none;
}

std::optional<ReplyKind> replyKindFromName (const std::string& name)
{
    // Wire names are tried first, so they win over an equal short name below.
    if (const auto reply = protocol::replyNameOf (name.c_str()); reply != protocol::ReplyName::none)
        return static_cast<ReplyKind> (reply);

    static const std::pair<const char*, ReplyKind> names[] = {
        { "name", ReplyKind::deviceName },
        { "serial", ReplyKind::serialNumber },
        { "reset", ReplyKind::factoryReset },
    };

    for (const auto& entry : names)
        if (name == entry.first)
            return entry.second;

    return std::nullopt;
}
} // namespace emulator
