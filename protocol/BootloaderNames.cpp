/*
 * Maps the bootloader's commands and replies to their ASCII wire names and back by scanning two
 * constant tables. A command's row also holds the reply that answers it, so name and answer come
 * from the same lookup.
 */
#include "protocol/BootloaderNames.h"

#include "protocol/Definitions.h"

#include <cstring>

namespace protocol
{
namespace
{
    struct CommandEntry
    {
        BootloaderCommand command;
        const char* name;
        ReplyName answer;
    };

    struct ReplyEntry
    {
        ReplyName reply;
        const char* name;
    };

    // A new BootloaderCommand needs a row here; no assertion counts these, and a command without
    // one gets the first row.
    constexpr CommandEntry commands[] = {
        { BootloaderCommand::getFwStatus, names::getFwStatus, ReplyName::retFwStatus },
        { BootloaderCommand::setFwStatus, names::setFwStatus, ReplyName::none },
        { BootloaderCommand::getFwInfo, names::getFwInfo, ReplyName::retFwInfo },
        { BootloaderCommand::getBattStatus, names::getBattStatus, ReplyName::retBattStatus },
        { BootloaderCommand::writeFlash, names::writeFlash, ReplyName::retWriteFlash },
    };

    constexpr ReplyEntry replies[] = {
        { ReplyName::retFwStatus, names::retFwStatus },
        { ReplyName::retFwInfo, names::retFwInfo },
        { ReplyName::retBattStatus, names::retBattStatus },
        { ReplyName::retWriteFlash, names::retWriteFlash },
    };

    // Compares only the counts (4 and 4), so the pairing of each reply with its name rests on the
    // rows above.
    static_assert (sizeof (replies) / sizeof (replies[0]) == sizeof (bootloaderReplies) / sizeof (bootloaderReplies[0]),
                   "one wire name per reply");

    const CommandEntry& entryOf (BootloaderCommand command) noexcept
    {
        for (const auto& entry : commands)
            if (entry.command == command)
                return entry;

        return commands[0];
    }
} // namespace

const char* wireName (BootloaderCommand command) noexcept
{
    return entryOf (command).name;
}

const char* wireName (ReplyName reply) noexcept
{
    for (const auto& entry : replies)
        if (entry.reply == reply)
            return entry.name;

    // ReplyName::none has no row and ends here, with an empty string rather than null.
    return "";
}

ReplyName answerTo (BootloaderCommand command) noexcept
{
    return entryOf (command).answer;
}

ReplyName replyNameOf (const char* name) noexcept
{
    // The null test must come before strcmp, which may not be given null. The whole name has to
    // match, including case: "RetFwInfo" is found, "RetFw" gives none.
    for (const auto& entry : replies)
        if (name != nullptr && std::strcmp (name, entry.name) == 0)
            return entry.reply;

    return ReplyName::none;
}
} // namespace protocol
