#include "session/BootloaderCommands.h"

#include "device/QmDevice.h"
#include "protocol/Definitions.h"
#include "protocol/ReportLines.h"
#include "session/ReplyWait.h"

#include <optional>

namespace bootloader
{
namespace
{
    /** Sends command and waits for replyName: the reply's length, or nothing when the command
        could not be sent or no reply came. */
    std::optional<int> exchange (qmhw::QmDevice& device, int slot, const char* command, const char* replyName,
                  MessageBuffer& sendBuffer, MessageBuffer& replyBuffer, ReplyWaitOutcome* outcome = nullptr)
    {
        if (outcome != nullptr)
            *outcome = {};

        const auto length = buildCommand (command, sendBuffer);

        if (device.send (sendBuffer.data(), length) == -1)
            return std::nullopt;

        const auto waited = waitForReply (device, slot, replyBuffer, replyName);

        if (outcome != nullptr)
            *outcome = waited;

        if (! waited.received())
            return std::nullopt;

        return waited.length;
    }

    /** "GetFwInfo" and its record; announce hands the progress lines to qm::reportLine. */
    bool exchangeFwInfo (qmhw::QmDevice& device, int slot, MessageBuffer& sendBuffer, MessageBuffer& replyBuffer,
                         FwInfo& info, ReplyWaitOutcome* outcome, bool announce)
    {
        const auto report = [announce] (const char* line)
        {
            if (announce)
                qm::reportLine (line);
        };

        if (outcome != nullptr)
            *outcome = {};

        report ("Sending GetFwInfo command");

        const auto commandLength = buildCommand (wire::names::getFwInfo, sendBuffer);

        if (device.send (sendBuffer.data(), commandLength) == -1)
            return false;

        report ("Sent GetFwInfo command");

        const auto waited = waitForReply (device, slot, replyBuffer, wire::names::retFwInfo);
        const auto length = waited.length;
        uint8_t record[FwInfo::size];

        if (outcome != nullptr)
            *outcome = waited;

        if (length <= 0 || ! decodeRecord (replyBuffer, length, wire::payloadStart (wire::names::retFwInfo), FwInfo::size, record))
        {
            report ("Cannot read RetFwInfo data!");
            return false;
        }

        info = FwInfo::fromBytes (record);
        return true;
    }
} // namespace

//==============================================================================
bool getFwStatus (qmhw::QmDevice& device, int slot, MessageBuffer& sendBuffer,
                  MessageBuffer& replyBuffer, uint8_t& status, ReplyWaitOutcome* outcome)
{
    constexpr int statusPosition = wire::payloadStart (wire::names::retFwStatus);
    const auto length = exchange (device, slot, wire::names::getFwStatus, wire::names::retFwStatus, sendBuffer, replyBuffer, outcome);

    // A reply cut off before its status byte carries no status.
    if (! length || *length <= statusPosition + 1)
        return false;

    status = replyBuffer[statusPosition];
    return true;
}

bool setFwStatus (qmhw::QmDevice& device, uint8_t value, MessageBuffer& sendBuffer)
{
    // The value travels raw: a byte with bit 7 set would break the SysEx message.
    if (value > wire::sysex::dataMask)
        return false;

    auto length = buildCommand (wire::names::setFwStatus, sendBuffer);

    // The value goes where the F7 was, and the F7 moves one byte on.
    sendBuffer[static_cast<size_t> (length - 1)] = value;
    sendBuffer[static_cast<size_t> (length)] = wire::sysex::end;
    ++length;

    return device.send (sendBuffer.data(), length) != -1;
}

bool getBattStatus (qmhw::QmDevice& device, int slot, MessageBuffer& sendBuffer,
                    MessageBuffer& replyBuffer, BattStatus& status)
{
    const auto length = exchange (device, slot, wire::names::getBattStatus, wire::names::retBattStatus, sendBuffer, replyBuffer);

    if (! length)
        return false;

    uint8_t record[BattStatus::size];

    if (! decodeRecord (replyBuffer, *length, wire::payloadStart (wire::names::retBattStatus), BattStatus::size, record))
        return false;

    status = BattStatus::fromBytes (record);
    return true;
}

bool getFwInfo (qmhw::QmDevice& device, int slot, MessageBuffer& sendBuffer,
                MessageBuffer& replyBuffer, FwInfo& info, ReplyWaitOutcome* outcome)
{
    return exchangeFwInfo (device, slot, sendBuffer, replyBuffer, info, outcome, true);
}

bool getFwInfoQuietly (qmhw::QmDevice& device, int slot, MessageBuffer& sendBuffer,
                       MessageBuffer& replyBuffer, FwInfo& info, ReplyWaitOutcome* outcome)
{
    return exchangeFwInfo (device, slot, sendBuffer, replyBuffer, info, outcome, false);
}
} // namespace bootloader
