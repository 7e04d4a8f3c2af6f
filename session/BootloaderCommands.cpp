#include "session/BootloaderCommands.h"

#include "device/AmplifierDevice.h"
#include "protocol/Definitions.h"
#include "platform/LineSink.h"
#include "session/ReplyWait.h"

#include <string>
#include <utility>

namespace session
{
namespace
{
    /** How one request and the waits for its reply ended. */
    struct Exchange
    {
        bool sent = false;            ///< false: the device did not take the (last) request
        ReplyWaitOutcome lastWait;    ///< what the last wait saw, when the request was sent

        bool answered() const noexcept { return sent && lastWait.received(); }
        int length() const noexcept { return *lastWait.length; }
    };

    /** Why an exchange ended without a usable reply: the request was not sent, no reply came,
        or the reply that came carries too little. */
    OperationResult failedExchange (ResultCode code, const Exchange& exchange)
    {
        if (! exchange.sent)
            return OperationResult::failure (code, requestNotSent);

        const auto& wait = exchange.lastWait;
        const auto why = wait.received() ? std::string ("the reply was incomplete") : wait.describeMissingReply();
        return OperationResult::failure (code, why + ", " + std::to_string (wait.otherMessages) + " other messages skipped");
    }

    /** Sends the request in sendBuffer (length bytes) and waits for replyName, sending it again
        while asking.askAgain wants after a wait that saw no reply; onSent hears each send. */
    Exchange sendAndWait (device::AmplifierDevice& device, int slot, int length, const char* replyName,
                          protocol::bootloader::MessageBuffer& sendBuffer, protocol::bootloader::MessageBuffer& replyBuffer,
                          const ReadAsking& asking, const std::function<void()>& onSent = {})
    {
        for (;;)
        {
            Exchange exchange;

            if (! device.send (sendBuffer.data(), length))
                return exchange;

            exchange.sent = true;

            if (onSent)
                onSent();

            exchange.lastWait = waitForReply (device, slot, replyBuffer, replyName, {}, asking.limits);

            if (exchange.lastWait.received() || ! asking.askAgain || ! asking.askAgain())
                return exchange;
        }
    }

    /** Decodes the record of type Record from the reply that exchange received, packed from
        recordStart on. */
    template <typename Record>
    Result<Record> decodedRecord (ResultCode code, const Exchange& exchange, int recordStart,
                                  const protocol::bootloader::MessageBuffer& replyBuffer)
    {
        uint8_t record[Record::size];

        if (! exchange.answered()
            || ! protocol::bootloader::decodeRecord (replyBuffer, exchange.length(), recordStart, Record::size, record))
            return failedExchange (code, exchange);

        return Record::fromBytes (record);
    }

    /** "GetFwInfo" and its record; announce hands the progress lines to platform::reportLine. */
    Result<protocol::bootloader::FwInfo> exchangeFwInfo (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                                                         protocol::bootloader::MessageBuffer& replyBuffer, bool announce, const ReadAsking& asking)
    {
        const auto report = [announce] (const char* line)
        {
            if (announce)
                platform::reportLine (line);
        };

        report ("Sending GetFwInfo command");

        const auto commandLength = protocol::bootloader::buildCommand (protocol::names::getFwInfo, sendBuffer);
        bool announced = false;
        const auto exchange = sendAndWait (device, slot, commandLength, protocol::names::retFwInfo, sendBuffer, replyBuffer, asking,
                                           [&]
                                           {
                                               if (! std::exchange (announced, true))
                                                   report ("Sent GetFwInfo command");
                                           });

        // A request that never went out has no reply to complain about.
        if (! announced)
            return failedExchange (ResultCode::infoNotRead, exchange);

        auto info = decodedRecord<protocol::bootloader::FwInfo> (ResultCode::infoNotRead, exchange, protocol::payloadStart (protocol::names::retFwInfo), replyBuffer);

        if (! info)
            report ("Cannot read RetFwInfo data!");

        return info;
    }
} // namespace

//==============================================================================
Result<uint8_t> getFwStatus (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                             protocol::bootloader::MessageBuffer& replyBuffer, const ReadAsking& asking)
{
    constexpr int statusPosition = protocol::payloadStart (protocol::names::retFwStatus);
    const auto length = protocol::bootloader::buildCommand (protocol::names::getFwStatus, sendBuffer);
    const auto exchange = sendAndWait (device, slot, length, protocol::names::retFwStatus, sendBuffer, replyBuffer, asking);

    // A reply cut off before its status byte carries no status.
    if (! exchange.answered() || exchange.length() <= statusPosition + 1)
        return failedExchange (ResultCode::statusNotRead, exchange);

    return replyBuffer[statusPosition];
}

OperationResult setFwStatus (device::AmplifierDevice& device, uint8_t value, protocol::bootloader::MessageBuffer& sendBuffer)
{
    // The value travels raw: a byte with bit 7 set would break the SysEx message.
    if (value > protocol::sysex::dataMask)
        return OperationResult::failure (ResultCode::statusNotWritten, "the value " + std::to_string (value) + " cannot travel raw");

    auto length = protocol::bootloader::buildCommand (protocol::names::setFwStatus, sendBuffer);

    // The value goes where the F7 was, and the F7 moves one byte on.
    sendBuffer[static_cast<size_t> (length - 1)] = value;
    sendBuffer[static_cast<size_t> (length)] = protocol::sysex::end;
    ++length;

    if (! device.send (sendBuffer.data(), length))
        return OperationResult::failure (ResultCode::statusNotWritten, requestNotSent);

    return OperationResult::success();
}

Result<protocol::bootloader::BattStatus> getBattStatus (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                                                        protocol::bootloader::MessageBuffer& replyBuffer)
{
    const auto length = protocol::bootloader::buildCommand (protocol::names::getBattStatus, sendBuffer);
    const auto exchange = sendAndWait (device, slot, length, protocol::names::retBattStatus, sendBuffer, replyBuffer, {});
    return decodedRecord<protocol::bootloader::BattStatus> (ResultCode::noAnswer, exchange, protocol::payloadStart (protocol::names::retBattStatus), replyBuffer);
}

Result<protocol::bootloader::FwInfo> getFwInfo (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                                                protocol::bootloader::MessageBuffer& replyBuffer, const ReadAsking& asking)
{
    return exchangeFwInfo (device, slot, sendBuffer, replyBuffer, true, asking);
}

Result<protocol::bootloader::FwInfo> getFwInfoQuietly (device::AmplifierDevice& device, int slot, protocol::bootloader::MessageBuffer& sendBuffer,
                                                       protocol::bootloader::MessageBuffer& replyBuffer)
{
    return exchangeFwInfo (device, slot, sendBuffer, replyBuffer, false, {});
}

Result<protocol::bootloader::BattStatus> readBatteryStatus (device::AmplifierDevice* device)
{
    if (device == nullptr)
        return OperationResult::failure (ResultCode::noDevice);

    protocol::bootloader::MessageBuffer sendBuffer {}, replyBuffer {};

    auto status = getBattStatus (*device, device->defaultSlot(), sendBuffer, replyBuffer);

    if (! status)
        return OperationResult::failure (ResultCode::noAnswer, std::string (protocol::names::getBattStatus) + ": " + status.result().context);

    return status;
}

Result<protocol::bootloader::FwInfo> readFirmwareInfo (device::AmplifierDevice* device)
{
    if (device == nullptr)
        return OperationResult::failure (ResultCode::noDevice);

    protocol::bootloader::MessageBuffer sendBuffer {}, replyBuffer {};

    auto info = getFwInfo (*device, device->defaultSlot(), sendBuffer, replyBuffer);

    if (! info)
        return OperationResult::failure (ResultCode::infoNotRead, protocol::names::getFwInfo,
                                         std::string (protocol::names::getFwInfo) + " failed: " + info.result().context);

    return info;
}
} // namespace session
