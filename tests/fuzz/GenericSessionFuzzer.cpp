// Feeds arbitrary bytes as the amplifier's answer to the generic session's requests (device
// name, serial number) and through the frame check and payload unpacking the session uses.

#include "session/GenericDeviceSession.h"
#include "protocol/CommandFrame.h"
#include "protocol/SevenBits.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
/** Answers every request at once with the fuzzer's bytes, put into the request's slot. */
class AnsweringDevice final : public device::AmplifierDevice
{
public:
    AnsweringDevice (const uint8_t* bytes, size_t count) : answer (bytes, bytes + count) {}

    bool open() override { return true; }
    void close() override {}

protected:
    bool writeRaw (const uint8_t* request, int length) override
    {
        // A numbered frame's index byte names the slot; the answer goes there whatever it says.
        std::vector<uint8_t> reply = answer;

        if (reply.size() > 2 && length > 2)
            reply[2] = request[2];

        onBytesReceived (reply.data(), static_cast<int> (reply.size()));
        return true;
    }

private:
    std::vector<uint8_t> answer;
};

template <typename Session>
void runSession (const uint8_t* data, size_t size)
{
    AnsweringDevice device (data, size);
    auto session = std::make_shared<Session>();
    session->timeoutMs = 1;

    // A failed exchange is a result, never anything else.
    const auto result = session->run (&device);

    if (! result.succeeded() && result.code != session::ResultCode::noAnswer)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    runSession<session::DeviceNameSession> (data, size);
    runSession<session::SerialNumberSession> (data, size);

    // The answer's payload as the session takes it from a valid frame.
    const auto length = static_cast<int> (std::min (size, static_cast<size_t> (protocol::frame::maxFrameSize) + 1));

    if (length <= protocol::frame::maxFrameSize && protocol::isValidCommandFrame (data, length))
    {
        std::array<uint8_t, protocol::frame::maxFrameSize> payload {};
        const auto packedLength = length - protocol::frame::overhead;
        const auto payloadLength = protocol::decodeSevenBits (data + protocol::frame::payloadOffset, payload.data(), packedLength);

        if (payloadLength < 0 || payloadLength > protocol::unpackedSize (packedLength))
            std::abort();
    }

    return 0;
}
