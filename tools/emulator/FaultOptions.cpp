/*
 * Maps reply names to ReplyKind values through one fixed table.
 */
#include "tools/emulator/FaultOptions.h"

#include "protocol/Definitions.h"

#include <utility>

namespace emulator
{
std::optional<ReplyKind> replyKindFromName (const std::string& name)
{
    // A ReplyKind without a row here cannot be selected by any name.
    static const std::pair<const char*, ReplyKind> names[] = {
        { protocol::names::retFwStatus, ReplyKind::retFwStatus },
        { protocol::names::retFwInfo, ReplyKind::retFwInfo },
        { protocol::names::retBattStatus, ReplyKind::retBattStatus },
        { protocol::names::retWriteFlash, ReplyKind::retWriteFlash },
        { "name", ReplyKind::deviceName },
        { "serial", ReplyKind::serialNumber },
        { "reset", ReplyKind::factoryReset },
    };

    // Compares characters, not pointers, exactly and case-sensitively: "name" gives deviceName,
    // while "name " matches no row.
    for (const auto& entry : names)
        if (name == entry.first)
            return entry.second;

    return std::nullopt;
}
} // namespace emulator
