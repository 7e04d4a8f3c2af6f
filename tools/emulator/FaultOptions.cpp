#include "tools/emulator/FaultOptions.h"

#include "protocol/Definitions.h"

#include <utility>

namespace emulator
{
std::optional<ReplyKind> replyKindFromName (const std::string& name)
{
    static const std::pair<const char*, ReplyKind> names[] = {
        { wire::names::retFwStatus, ReplyKind::retFwStatus },
        { wire::names::retFwInfo, ReplyKind::retFwInfo },
        { wire::names::retBattStatus, ReplyKind::retBattStatus },
        { wire::names::retWriteFlash, ReplyKind::retWriteFlash },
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
