// Feeds arbitrary byte streams, cut into arbitrary deliveries, through the framer under both of
// its rules (the device's receive path with its routing, and SysEx pieces under a small bound),
// and the seven-bit decoder.

#include "device/AmplifierDevice.h"
#include "protocol/CommandFrame.h"
#include "protocol/SevenBits.h"
#include "protocol/SysexFramer.h"
#include "support/DeviceWithoutTransport.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
class CountingDelegate final : public device::UnroutedMessageListener
{
public:
    void handleDeviceMessage (const uint8_t* data, int length) override
    {
        if (data == nullptr || length <= 0)
            std::abort();

        ++messages;
    }

    void handleDeviceSysEx (const uint8_t* data, int length) override
    {
        if (data[0] != 0xF0 || data[length - 1] == 0)
            std::abort();
    }

    int messages = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    testsupport::DeviceWithoutTransport device;
    CountingDelegate delegate;
    device.setEventDelegate (&delegate);

    // A few slots held by imaginary sessions, one released again so late replies hit an empty slot.
    for (int i = 0; i < 4; ++i)
        device.allocateSlot();

    device.releaseSlot (2);

    constexpr size_t pieceBound = 256;
    protocol::SysexFramer pieces (protocol::SysexFramer::sysexPieceRules (pieceBound));
    const auto allocated = pieces.bufferCapacity();
    const auto checkPiece = [] (const uint8_t* message, size_t length)
    {
        if (length < 2 || length > pieceBound || message[0] != 0xF0 || message[length - 1] != 0xF7)
            std::abort();
    };

    // The first byte of each delivery says how long it is.
    size_t position = 0;

    while (position < size)
    {
        const auto chunk = std::min<size_t> (1 + data[position] % 64, size - position);
        device.onBytesReceived (data + position, static_cast<int> (chunk));
        pieces.add (data + position, chunk, checkPiece);
        position += chunk;

        if (device.pendingByteCount() > protocol::SysexFramer::receiveBufferBytes || pieces.pendingByteCount() > pieceBound
            || pieces.bufferCapacity() != allocated)
            std::abort();
    }

    std::vector<uint8_t> decoded (static_cast<size_t> (protocol::unpackedSize (static_cast<int> (size))) + 1);
    if (protocol::decodeSevenBits (data, decoded.data(), static_cast<int> (size)) > protocol::unpackedSize (static_cast<int> (size)))
        std::abort();

    protocol::isValidCommandFrame (data, static_cast<int> (size));
    return 0;
}
