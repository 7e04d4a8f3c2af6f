#pragma once

#include "device/QmDevice.h"
#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"
#include "protocol/MessageCodec.h"
#include "protocol/Messages.h"
#include "session/QmDeviceSession.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace qm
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

    The request message is packed and sent with RequestCode's kind and command; the next
    frame that reaches the slot is taken as the answer (its kind and command are not
    compared with ReplyCode) and unpacked into reply.

    Failures of the exchange throw std::runtime_error: "Message pack failed",
    "Device reading timeout", "checksum mismatched" or "Message unpack failed".
    The slot is released in every case. Hold a session in a std::shared_ptr.
*/
template <typename RequestCode, typename RequestMessage, typename ReplyCode, typename ReplyPacker>
class GenericDeviceSession
    : public QmDeviceSession,
      public std::enable_shared_from_this<GenericDeviceSession<RequestCode, RequestMessage, ReplyCode, ReplyPacker>>
{
public:
    GenericDeviceSession() = default;

    bool execute (qmhw::QmDevice* device, int slot) override
    {
        const auto index = static_cast<uint8_t> (slot);

        std::array<uint8_t, frame::maxFrameSize> requestBuffer {};
        uint8_t* data = nullptr;
        int length = 0;

        if (! request.pack (requestBuffer.data(), static_cast<int> (requestBuffer.size()), data, length))
            throw std::runtime_error ("Message pack failed");

        // A payload that cannot fit a frame buffer cannot be sent either.
        if (length < 0 || length > frame::maxPayloadSize)
            throw std::runtime_error ("Message pack failed");

        const ByteString payload (requestBuffer.begin(), requestBuffer.begin() + length);
        OstraSeriesStackCodec requestCodec (index, requestCode[0], requestCode[1]);
        const auto requestFrame = requestCodec.encode (payload);

        // A failed send shows up as the missing answer below.
        device->send (requestFrame.data(), static_cast<int> (requestFrame.size()));

        std::array<uint8_t, frame::maxFrameSize> replyBuffer {};
        const auto replyLength = device->read (slot, replyBuffer.data(), static_cast<int> (replyBuffer.size()), timeoutMs);

        if (replyLength < 0)
            throw std::runtime_error ("Device reading timeout");

        const ByteString replyFrame (replyBuffer.begin(), replyBuffer.begin() + replyLength);
        OstraSeriesStackCodec replyCodec (index, replyCode[0], replyCode[1]);
        const auto replyPayload = replyCodec.decode (replyFrame);

        if (! reply.unpack (replyPayload.data(), static_cast<int> (replyPayload.size())))
            throw std::runtime_error ("Message unpack failed");

        return true;
    }

    std::array<uint8_t, 2> requestCode { RequestCode::kind, RequestCode::command };
    RequestMessage request;
    std::array<uint8_t, 2> replyCode { ReplyCode::kind, ReplyCode::command };
    ReplyPacker reply;
};

/** Reads the amplifier's device name as text. */
using DeviceNameSession = GenericDeviceSession<SessionOperationCode<wire::byteOf (wire::FrameKind::request), wire::byteOf (wire::FrameCommand::deviceName)>,
                                               qmmsgpack::CNull,
                                               SessionOperationCode<wire::byteOf (wire::FrameKind::answer), wire::byteOf (wire::FrameCommand::deviceName)>,
                                               bootloader::StdStringPacker>;

/** Reads the amplifier's serial number as text. */
/** The amplifier answers this one with kind request, not answer. */
using SerialNumberSession = GenericDeviceSession<SessionOperationCode<wire::byteOf (wire::FrameKind::request), wire::byteOf (wire::FrameCommand::serialNumber)>,
                                                 qmmsgpack::CNull,
                                                 SessionOperationCode<wire::byteOf (wire::FrameKind::request), wire::byteOf (wire::FrameCommand::serialNumber)>,
                                                 bootloader::StdStringPacker>;

/** Runs a text session (DeviceNameSession, SerialNumberSession) on device, allowing timeoutMs
    for the answer, and returns the text up to its first zero byte. Throws std::runtime_error
    when the exchange fails, also without an exception of its own (no device, no free slot). */
template <typename TextSession>
std::string readText (qmhw::QmDevice* device, int32_t timeoutMs = 3000)
{
    auto session = std::make_shared<TextSession>();
    session->timeoutMs = timeoutMs;

    if (! session->run (device))
        throw std::runtime_error ("session failed with code " + std::to_string (session->errorCode));

    const auto& text = session->reply.value;
    return text.substr (0, text.find ('\0'));
}
} // namespace qm
