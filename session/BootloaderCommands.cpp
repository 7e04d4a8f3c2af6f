#include "session/BootloaderCommands.h"

#include "device/AmplifierDevice.h"
#include "protocol/Definitions.h"
#include "protocol/ReportLines.h"
#include "session/ReplyWait.h"

#include <optional>
#include <utility>

namespace session
{
namespace
{
    /** Sends the request in sendBuffer (length bytes) and waits for replyName, sending it again
        while asking.askAgain wants after a wait that saw no reply. The reply's length, or
        nothing when the request could not be sent or no reply came; onSent hears each send. */
    std::optional<int> sendAndWait (device::AmplifierDevice& device, int slot, int length, const char* replyName,
                                    protocol::bootloader::MessageBuffer& sendBuffer, protocol::bootloader::MessageBuffer& replyBuffer,
                                    ReplyWaitOutcome* outcome, const ReadAsking& asking, const std::function<void()>& onSent = {})
    {
        for (;;)
        {
            if (outcome != nullptr)
                *outcome = {};

            if (! device.send (sendBuffer.data(), length))
                return std::nullopt;

            if (onSent)
                onSent();

            const auto waited = waitForReply (device, slot, replyBuffer, replyName, {}, asking.limits);

            if (outcome != nullptr)
                *outcome = waited;

            if (waited.received() || ! asking.askAgain || ! asking.askAgain())
                return waited.length;
        }
    }

    /** Sends command and waits for replyName (see sendAndWait). */
    std::optional<int> exchange (device::AmplifierDevice& device, int slot, const char* command, const char* replyName,
                  protocol::bootloader::MessageBuffer& sendBuffer, protocol::bootloader::MessageBuffer& replyBuffer,
                  ReplyWaitOutcome* outcome = nullptr, const ReadAsking& asking = {})
    {
        const auto length = protocol::bootloader::buildCommand (command, sendBuffer);
        return sendAndWait (device, slot, length, replyName, sendBuffer, replyBuffer, outcome, asking);
    }

    /** "GetFwInfo" and its record; announce hands the progress lines to protocol::reportLine. */
    bool exchangeFwInfo (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer, protocol::bootloader::MessageBuffer& replyBuffer,
                         protocol::bootloader::FwInfo& info, ReplyWaitOutcome* outcome, bool announce, const ReadAsking& asking)
    {
        const auto report = [announce] (const char* line)
        {
            if (announce)
                protocol::reportLine (line);
        };

        report ("Sending GetFwInfo command");

        const auto commandLength = protocol::bootloader::buildCommand (protocol::names::getFwInfo, sendBuffer);
        bool announced = false;
        const auto length = sendAndWait (device, slot, commandLength, protocol::names::retFwInfo, sendBuffer, replyBuffer, outcome, asking,
                                         [&]
                                         {
                                             if (! std::exchange (announced, true))
                                                 report ("Sent GetFwInfo command");
                                         });

        if (! announced)
            return false;

        uint8_t record[protocol::bootloader::FwInfo::size];

        if (! length || ! protocol::bootloader::decodeRecord (replyBuffer, *length, protocol::payloadStart (protocol::names::retFwInfo), protocol::bootloader::FwInfo::size, record))
        {
            report ("Cannot read RetFwInfo data!");
            return false;
        }

        info = protocol::bootloader::FwInfo::fromBytes (record);
        return true;
    }
} // namespace

//==============================================================================
bool getFwStatus (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                  protocol::bootloader::MessageBuffer& replyBuffer, uint8_t& status, ReplyWaitOutcome* outcome, const ReadAsking& asking)
{
    constexpr int statusPosition = protocol::payloadStart (protocol::names::retFwStatus);
    const auto length = exchange (device, slot, protocol::names::getFwStatus, protocol::names::retFwStatus, sendBuffer, replyBuffer, outcome, asking);

    // A reply cut off before its status byte carries no status.
    if (! length || *length <= statusPosition + 1)
        return false;

    status = replyBuffer[statusPosition];
    return true;
}

bool setFwStatus (device::AmplifierDevice& device, uint8_t value, protocol::bootloader::MessageBuffer& sendBuffer)
{
    // The value travels raw: a byte with bit 7 set would break the SysEx message.
    if (value > protocol::sysex::dataMask)
        return false;

    auto length = protocol::bootloader::buildCommand (protocol::names::setFwStatus, sendBuffer);

    // The value goes where the F7 was, and the F7 moves one byte on.
    sendBuffer[static_cast<size_t> (length - 1)] = value;
    sendBuffer[static_cast<size_t> (length)] = protocol::sysex::end;
    ++length;

    return device.send (sendBuffer.data(), length);
}

bool getBattStatus (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                    protocol::bootloader::MessageBuffer& replyBuffer, protocol::bootloader::BattStatus& status)
{
    const auto length = exchange (device, slot, protocol::names::getBattStatus, protocol::names::retBattStatus, sendBuffer, replyBuffer);

    if (! length)
        return false;

    uint8_t record[protocol::bootloader::BattStatus::size];

    if (! protocol::bootloader::decodeRecord (replyBuffer, *length, protocol::payloadStart (protocol::names::retBattStatus), protocol::bootloader::BattStatus::size, record))
        return false;

    status = protocol::bootloader::BattStatus::fromBytes (record);
    return true;
}

bool getFwInfo (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                protocol::bootloader::MessageBuffer& replyBuffer, protocol::bootloader::FwInfo& info, ReplyWaitOutcome* outcome,
                const ReadAsking& asking)
{
    return exchangeFwInfo (device, slot, sendBuffer, replyBuffer, info, outcome, true, asking);
}

bool getFwInfoQuietly (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                       protocol::bootloader::MessageBuffer& replyBuffer, protocol::bootloader::FwInfo& info, ReplyWaitOutcome* outcome)
{
    return exchangeFwInfo (device, slot, sendBuffer, replyBuffer, info, outcome, false, {});
}
} // namespace session
