// Feeds arbitrary bytes as the amplifier's answer to the generic session's requests (device
// name, serial number) and through the frame codec stack.

#include "session/GenericDeviceSession.h"
#include "protocol/MessageCodec.h"
#include "protocol/SevenBits.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
/** Answers every request at once with the fuzzer's bytes, put into the request's slot. */
class AnsweringDevice final : public qmhw::QmDevice
{
public:
    AnsweringDevice (const uint8_t* bytes, size_t count) : answer (bytes, bytes + count) {}

    bool open() override { return true; }
    void close() override {}

protected:
    int writeRaw (const uint8_t* request, int length) override
    {
        // A numbered frame's index byte names the slot; the answer goes there whatever it says.
        std::vector<uint8_t> reply = answer;

        if (reply.size() > 2 && length > 2)
            reply[2] = request[2];

        onBytesReceived (reply.data(), static_cast<int> (reply.size()));
        return length;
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

    try
    {
        session->run (&device);
    }
    catch (const std::runtime_error&)
    {
        // The documented failures of an exchange.
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    runSession<qm::DeviceNameSession> (data, size);
    runSession<qm::SerialNumberSession> (data, size);

    const qm::ByteString bytes (data, data + size);

    try
    {
        qm::OstraSeriesStackCodec codec (bytes.size() > 2 ? bytes[2] & 0x7F : 0, 0x03, 0x11);
        const auto payload = codec.decode (bytes);

        if (static_cast<int> (payload.size()) > qm::unpackedSize (static_cast<int> (bytes.size())))
            std::abort();
    }
    catch (const std::runtime_error&)
    {
    }

    return 0;
}
