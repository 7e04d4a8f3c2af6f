#pragma once

#include "device/AmplifierDevice.h"
#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"
#include "protocol/Messages.h"
#include "protocol/SevenBits.h"
#include "session/DeviceSession.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace session
{
/** The kind and command bytes of a numbered frame, as a type. */
template <int Kind, int Command>
struct SessionOperationCode
{
    static_assert (Kind >= 0 && Kind < 0x80 && Command >= 0 && Command < 0x80,
                   "kind and command travel as seven-bit bytes");

    static constexpr uint8_t kind = static_cast<uint8_t> (Kind);
    static constexpr uint8_t command = static_cast<uint8_t> (Command);
};

/** One request/answer exchange in numbered frames on a freshly reserved slot.

    The request payload is packed and sent with RequestCode's kind and command; the next
    frame that reaches the slot is taken as the answer (its kind and command are not
    compared with ReplyCode) and unpacked into reply.

    A failed exchange returns noAnswer with what went wrong as its context: "Message pack
    failed", "Device reading timeout", "frame too short", "checksum mismatched" or "Message
    unpack failed". The slot is released in every case. Hold a session in a std::shared_ptr.
*/
template <typename RequestCode, typename RequestPayload, typename ReplyCode, typename ReplyPayload>
class GenericDeviceSession : public DeviceSession
{
public:
    GenericDeviceSession() = default;

    OperationResult execute (device::AmplifierDevice* device, int slot) override
    {
        std::array<uint8_t, protocol::frame::maxFrameSize> payloadBuffer {};
        uint8_t* data = nullptr;
        int length = 0;

        if (! request.pack (payloadBuffer.data(), static_cast<int> (payloadBuffer.size()), data, length))
            return fail (ResultCode::noAnswer, "Message pack failed");

        // A payload that cannot fit a frame buffer cannot be sent either.
        if (length < 0 || length > protocol::frame::maxPayloadSize)
            return fail (ResultCode::noAnswer, "Message pack failed");

        std::array<uint8_t, protocol::frame::maxFrameSize> frameBuffer {};
        const auto frameLength = protocol::buildCommandFrame (static_cast<uint8_t> (slot), requestCode[0], requestCode[1],
                                                    data, length, frameBuffer.data());

        // A failed send shows up as the missing answer below.
        device->send (frameBuffer.data(), frameLength);

        const auto read = device->read (slot, frameBuffer.data(), static_cast<int> (frameBuffer.size()), timeoutMs);

        if (! read)
            return fail (ResultCode::noAnswer, "Device reading timeout");

        const auto replyLength = *read;

        if (replyLength < protocol::frame::overhead)
            return fail (ResultCode::noAnswer, "frame too short");

        if (! protocol::isValidCommandFrame (frameBuffer.data(), replyLength))
            return fail (ResultCode::noAnswer, "checksum mismatched");

        // The packed payload runs from its offset up to the closing F7.
        const auto packedLength = replyLength - protocol::frame::overhead;
        const auto payloadLength = protocol::decodeSevenBits (frameBuffer.data() + protocol::frame::payloadOffset, payloadBuffer.data(), packedLength);

        if (! reply.unpack (payloadBuffer.data(), payloadLength))
            return fail (ResultCode::noAnswer, "Message unpack failed");

        return OperationResult::success();
    }

    std::array<uint8_t, 2> requestCode { RequestCode::kind, RequestCode::command };
    RequestPayload request;
    ReplyPayload reply;
};

/** Reads the amplifier's device name as text. */
using DeviceNameSession = GenericDeviceSession<SessionOperationCode<protocol::byteOf (protocol::FrameKind::request), protocol::byteOf (protocol::FrameCommand::deviceName)>,
                                               protocol::bootloader::EmptyPayload,
                                               SessionOperationCode<protocol::byteOf (protocol::FrameKind::answer), protocol::byteOf (protocol::FrameCommand::deviceName)>,
                                               protocol::bootloader::StdStringPacker>;

/** Reads the amplifier's serial number as text. */
/** The amplifier answers this one with kind request, not answer. */
using SerialNumberSession = GenericDeviceSession<SessionOperationCode<protocol::byteOf (protocol::FrameKind::request), protocol::byteOf (protocol::FrameCommand::serialNumber)>,
                                                 protocol::bootloader::EmptyPayload,
                                                 SessionOperationCode<protocol::byteOf (protocol::FrameKind::request), protocol::byteOf (protocol::FrameCommand::serialNumber)>,
                                                 protocol::bootloader::StdStringPacker>;

/** Runs a text session (DeviceNameSession, SerialNumberSession) on device, allowing timeoutMs
    for the answer, and returns the text up to its first zero byte, or the session's failure. */
template <typename TextSession>
Result<std::string> readText (device::AmplifierDevice* device, int32_t timeoutMs = 3000)
{
    auto session = std::make_shared<TextSession>();
    session->timeoutMs = timeoutMs;

    if (auto outcome = session->run (device); ! outcome.succeeded())
        return outcome;

    const auto& text = session->reply.value;
    return text.substr (0, text.find ('\0'));
}
} // namespace session
