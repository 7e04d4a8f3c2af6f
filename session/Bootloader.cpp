#include "session/Bootloader.h"

#include "device/AmplifierDevice.h"
#include "protocol/Definitions.h"

#include <string>

namespace session
{
Bootloader::Bootloader (device::AmplifierDevice* amplifier, BootloaderListener* exchangeListener)
    : device (amplifier), listener (exchangeListener)
{
}

OperationResult Bootloader::failed (protocol::BootloaderCommand command, ResultCode code, const std::string& why)
{
    return OperationResult::failure (code, why, std::string (protocol::wireName (command)) + " failed: " + why);
}

std::string Bootloader::whyUnanswered (const Exchange& exchange)
{
    if (! exchange.sent)
        return requestNotSent;

    const auto& wait = exchange.lastWait;
    const auto why = wait.received() ? std::string ("the reply was incomplete") : wait.describeMissingReply();
    return why + ", " + std::to_string (wait.otherMessages) + " other messages skipped";
}

OperationResult Bootloader::unreadable (protocol::BootloaderCommand command, ResultCode code, const Exchange& exchange)
{
    // A request that never went out has no reply to complain about.
    if (listener != nullptr && exchange.everSent)
        listener->replyUnreadable (command);

    return failed (command, code, whyUnanswered (exchange));
}

Bootloader::Exchange Bootloader::exchange (protocol::BootloaderCommand command, int length, const ReadAsking& asking)
{
    if (listener != nullptr)
        listener->requestSending (command);

    const auto answer = protocol::answerTo (command);
    Exchange exchange;

    for (;;)
    {
        exchange.sent = device->send (sendBuffer.data(), length);

        if (! exchange.sent)
            return exchange;

        if (! exchange.everSent && listener != nullptr)
            listener->requestSent (command);

        exchange.everSent = true;

        if (answer == protocol::ReplyName::none)
            return exchange;

        exchange.lastWait = waitForReply (*device, device->defaultSlot(), replyBuffer, answer, {}, asking.limits);

        if (exchange.lastWait.received() || ! asking.askAgain || ! asking.askAgain())
            return exchange;
    }
}

template <typename Record>
Result<Record> Bootloader::readRecord (protocol::BootloaderCommand command, ResultCode code, int recordStart, const ReadAsking& asking)
{
    if (device == nullptr)
        return OperationResult::failure (ResultCode::noDevice);

    const auto done = exchange (command, protocol::bootloader::buildCommand (protocol::wireName (command), sendBuffer), asking);
    uint8_t record[Record::size];

    if (! done.answered() || ! protocol::bootloader::decodeRecord (replyBuffer, done.length(), recordStart, Record::size, record))
        return unreadable (command, code, done);

    return Record::fromBytes (record);
}

//==============================================================================
Result<uint8_t> Bootloader::readStatus (const ReadAsking& asking)
{
    if (device == nullptr)
        return OperationResult::failure (ResultCode::noDevice);

    constexpr auto command = protocol::BootloaderCommand::getFwStatus;
    constexpr int statusPosition = protocol::payloadStart (protocol::names::retFwStatus);
    const auto done = exchange (command, protocol::bootloader::buildCommand (protocol::wireName (command), sendBuffer), asking);

    // A reply cut off before its status byte carries no status.
    if (! done.answered() || done.length() <= statusPosition + 1)
        return unreadable (command, ResultCode::statusNotRead, done);

    return replyBuffer[statusPosition];
}

OperationResult Bootloader::writeStatus (uint8_t value)
{
    if (device == nullptr)
        return OperationResult::failure (ResultCode::noDevice);

    constexpr auto command = protocol::BootloaderCommand::setFwStatus;

    // The value travels raw: a byte with bit 7 set would break the SysEx message.
    if (value > protocol::sysex::dataMask)
        return failed (command, ResultCode::statusNotWritten, "the value " + std::to_string (value) + " cannot travel raw");

    auto length = protocol::bootloader::buildCommand (protocol::wireName (command), sendBuffer);

    // The value goes where the F7 was, and the F7 moves one byte on.
    sendBuffer[static_cast<size_t> (length - 1)] = value;
    sendBuffer[static_cast<size_t> (length)] = protocol::sysex::end;
    ++length;

    if (! exchange (command, length, {}).sent)
        return failed (command, ResultCode::statusNotWritten, requestNotSent);

    return OperationResult::success();
}

Result<protocol::bootloader::FwInfo> Bootloader::readInformation (const ReadAsking& asking)
{
    return readRecord<protocol::bootloader::FwInfo> (protocol::BootloaderCommand::getFwInfo, ResultCode::infoNotRead,
                                                       protocol::payloadStart (protocol::names::retFwInfo), asking);
}

Result<protocol::bootloader::BattStatus> Bootloader::readBattery (const ReadAsking& asking)
{
    return readRecord<protocol::bootloader::BattStatus> (protocol::BootloaderCommand::getBattStatus, ResultCode::noAnswer,
                                                           protocol::payloadStart (protocol::names::retBattStatus), asking);
}
} // namespace session
