/*
 * Sorts a complete message by its bytes: the reply names are tried first, and only a message
 * matching none of them is tested as a numbered frame. Both functions search the same pair of
 * tables, where one index links a name to its ReplyName. Input that fits neither form keeps the
 * defaults: other, none and slot -1.
 */
#include "protocol/ReceivedMessage.h"

#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"

#include <cstring>

namespace protocol
{
namespace
{
    // In the order of names::replies, from ReplyName::retFwStatus on.
    constexpr ReplyName replyNames[] = { ReplyName::retFwStatus, ReplyName::retFwInfo, ReplyName::retBattStatus, ReplyName::retWriteFlash };
    // Catches a differing count only; the matching order has to be kept by hand.
    static_assert (sizeof (replyNames) / sizeof (replyNames[0]) == sizeof (names::replies) / sizeof (names::replies[0]),
                   "one ReplyName per reply name");
} // namespace

MessageClass classifyMessage (const uint8_t* data, int length) noexcept
{
    MessageClass found;

    if (data == nullptr || length <= 0)
        return found;

    // Bootloader replies carry their name in ASCII right after the F0.
    for (size_t i = 0; i < sizeof (replyNames) / sizeof (replyNames[0]); ++i)
    {
        const auto nameLength = std::strlen (names::replies[i]);

        // The two extra bytes are the F0 and one after the name, so a name of 9 letters needs 11
        // bytes. Testing the length first keeps memcmp inside the message.
        if (static_cast<size_t> (length) >= nameLength + 2 && std::memcmp (data + 1, names::replies[i], nameLength) == 0)
        {
            found.kind = MessageClass::Kind::bootloaderReply;
            found.reply = replyNames[i];
            return found;
        }
    }

    if (isValidCommandFrame (data, length))
    {
        found.kind = MessageClass::Kind::numberedFrame;
        found.slot = data[frame::indexOffset];
    }

    return found;
}

ReplyName replyNameOf (const char* name) noexcept
{
    // A null name ends the loop before strcmp could read it.
    for (size_t i = 0; name != nullptr && i < sizeof (replyNames) / sizeof (replyNames[0]); ++i)
        if (std::strcmp (name, names::replies[i]) == 0)
            return replyNames[i];

    return ReplyName::none;
}
} // namespace protocol
