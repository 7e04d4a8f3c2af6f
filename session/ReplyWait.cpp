#include "session/ReplyWait.h"

#include "device/AmplifierDevice.h"

#include <algorithm>
#include <chrono>

namespace session
{
std::string ReplyWaitOutcome::describeMissingReply() const
{
    if (received())
        return {};

    return "no reply within " + std::to_string (limitMs) + " ms";
}

ReplyWaitOutcome waitForReply (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& replyBuffer,
                               const char* replyName, const ReplyFilter& filter, ReplyWaitLimits limits)
{
    return waitForReply (device, slot, replyBuffer, protocol::replyNameOf (replyName), filter, limits);
}

ReplyWaitOutcome waitForReply (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& replyBuffer,
                               protocol::ReplyName wanted, const ReplyFilter& filter, ReplyWaitLimits limits)
{
    using Clock = std::chrono::steady_clock;

    ReplyWaitOutcome outcome;
    const auto messageTimeoutMs = std::max (1, limits.messageTimeoutMs);
    const auto wholeWaitMs = std::max (1, limits.wholeWaitMs);
    const auto deadline = Clock::now() + std::chrono::milliseconds (wholeWaitMs);

    // The clock was read just now, so the first read may take the whole wait; only a read after
    // a skipped message asks the clock again.
    for (long long remainingMs = wholeWaitMs;;
         remainingMs = std::chrono::ceil<std::chrono::milliseconds> (deadline - Clock::now()).count())
    {
        if (remainingMs <= 0)
        {
            outcome.limitMs = wholeWaitMs;
            return outcome;
        }

        // Never 0, which would wait without limit.
        const auto waitMs = static_cast<int> (std::min<long long> (messageTimeoutMs, remainingMs));
        auto reply = protocol::ReplyName::none;
        const auto read = device.read (slot, replyBuffer.data(), protocol::bootloader::bufferSize, waitMs, reply);

        // Nothing read, or an empty message: no reply.
        if (! read || *read == 0)
        {
            outcome.limitMs = waitMs == messageTimeoutMs ? messageTimeoutMs : wholeWaitMs;
            return outcome;
        }

        const auto length = *read;

        // The router found out which reply the message is; it is not looked at again.
        if (wanted == protocol::ReplyName::none || reply != wanted)
        {
            ++outcome.otherMessages;
            continue;
        }

        if (filter && ! filter (replyBuffer.data(), length))
        {
            ++outcome.staleReplies;
            continue;
        }

        outcome.length = length;
        return outcome;
    }
}
} // namespace session
