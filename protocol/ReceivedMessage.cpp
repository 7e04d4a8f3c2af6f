#include "protocol/ReceivedMessage.h"

#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"

#include <cstring>

namespace protocol
{
MessageClass classifyMessage (const uint8_t* data, int length) noexcept
{
    MessageClass found;

    if (data == nullptr || length <= 0)
        return found;

    // Bootloader replies carry their name in ASCII right after the F0.
    for (const auto reply : bootloaderReplies)
    {
        const auto* name = wireName (reply);
        const auto nameLength = std::strlen (name);

        if (static_cast<size_t> (length) >= nameLength + 2 && std::memcmp (data + 1, name, nameLength) == 0)
        {
            found.kind = MessageClass::Kind::bootloaderReply;
            found.reply = reply;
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
} // namespace protocol
