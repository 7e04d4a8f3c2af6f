#include "tools/emulator/FaultOptions.h"

#include <utility>

namespace emulator
{
std::optional<ReplyKind> replyKindFromName (const std::string& name)
{
    static const std::pair<const char*, ReplyKind> names[] = {
        { "RetFwStatus", ReplyKind::retFwStatus },
        { "RetFwInfo", ReplyKind::retFwInfo },
        { "RetBattStatus", ReplyKind::retBattStatus },
        { "RetWriteFlash", ReplyKind::retWriteFlash },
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
