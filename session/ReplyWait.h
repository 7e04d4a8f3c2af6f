#pragma once

#include "protocol/BootloaderMessages.h"
#include "protocol/ReceivedMessage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace device
{
class AmplifierDevice;
}

namespace session
{
/** How long one wait for a reply may take. Every message read may take messageTimeoutMs,
    but an amplifier that keeps sending other messages must not hold the caller for ever:
    the whole wait ends after wholeWaitMs, however many messages came. */
struct ReplyWaitLimits
{
    int messageTimeoutMs = protocol::bootloader::replyTimeoutMs;
    int wholeWaitMs = protocol::bootloader::wholeReplyWaitMs;
};

/** What one wait for a reply saw, for the failure messages. */
struct ReplyWaitOutcome
{
    std::optional<int> length; ///< the reply's length; none when no reply came
    int otherMessages = 0;     ///< messages of another name that were skipped
    int staleReplies = 0;      ///< messages of the awaited name that did not answer this request
    int limitMs = 0;           ///< after a time-out: the limit that ran out, in milliseconds

    bool received() const noexcept { return length.has_value(); }

    /** "no reply within 3000 ms" (or whichever limit ran out); empty when a reply came. */
    std::string describeMissingReply() const;
};

/** Tells whether a message of the awaited name answers the request just sent. */
using ReplyFilter = std::function<bool (const uint8_t* message, int length)>;

/** Reads messages of slot into replyBuffer until one named replyName arrives that filter
    accepts (any, without a filter). Messages of other names and refused ones are dropped
    and counted. The buffer is not cleared in between. */
ReplyWaitOutcome waitForReply (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& replyBuffer,
                               const char* replyName, const ReplyFilter& filter = {},
                               ReplyWaitLimits limits = {});

/** As above, with the awaited reply's name already looked up (protocol::replyNameOf): a loop
    that waits for the same reply again and again does not look its name up every time. */
ReplyWaitOutcome waitForReply (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& replyBuffer,
                               protocol::ReplyName wanted, const ReplyFilter& filter = {},
                               ReplyWaitLimits limits = {});
} // namespace session
