#include "device/TcpPacketLink.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace device
{
namespace
{
    constexpr int sendTimeoutMs = 2000;
    constexpr int packetRestTimeoutMs = 2000;

    int remainingMs (std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        return left > 0 ? static_cast<int> (left) : 0;
    }
} // namespace

std::unique_ptr<TcpPacketLink> TcpPacketLink::connectToLoopback (uint16_t port)
{
    if (port == 0)
        return nullptr;

    // MIDI messages are small and answered one by one, so each is sent at once; and a peer that
    // stops reading must not block the sender for ever.
    auto connected = platform::TcpSocket::connectToLoopback (port, sendTimeoutMs);

    if (! connected.isConnected())
        return nullptr;

    return std::unique_ptr<TcpPacketLink> (new TcpPacketLink (std::move (connected)));
}

TcpPacketLink::TcpPacketLink (platform::TcpSocket connectedSocket) : socket (std::move (connectedSocket)) {}

TcpPacketLink::~TcpPacketLink() = default;

void TcpPacketLink::shutdown()
{
    socket.shutdown();
}

void TcpPacketLink::putHeader (uint8_t* header, uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        header[i] = static_cast<uint8_t> (length >> (8 * i));
}

uint32_t TcpPacketLink::lengthFromHeader (const uint8_t* header)
{
    uint32_t length = 0;

    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t> (header[i]) << (8 * i);

    return length >= 1 && length <= maxPacketSize ? length : 0;
}

bool TcpPacketLink::send (const uint8_t* data, size_t length)
{
    if (isBroken || data == nullptr || length == 0 || length > maxPacketSize)
        return false;

    // Header and body in one write, so the peer's stack sees the whole packet at once.
    std::vector<uint8_t> packet (headerSize + length);
    putHeader (packet.data(), static_cast<uint32_t> (length));
    std::memcpy (packet.data() + headerSize, data, length);

    size_t sent = 0;

    while (sent < packet.size())
    {
        const auto result = socket.send (packet.data() + sent, packet.size() - sent);

        if (result <= 0)
        {
            // Gone, or full for 2 seconds: after part of a packet the stream cannot go on.
            isBroken = isBroken || sent > 0;
            return false;
        }

        sent += static_cast<size_t> (result);
    }

    return true;
}

bool TcpPacketLink::readExactly (uint8_t* target, size_t length, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    uint8_t scratch[4096];

    while (length > 0)
    {
        if (! socket.waitReadable (remainingMs (deadline)))
            return false;

        auto* into = target != nullptr ? target : scratch;
        const auto wanted = target != nullptr ? length : std::min (length, sizeof (scratch));
        const auto received = socket.receive (into, wanted);

        if (received <= 0)
            return false; // end of stream or error

        length -= static_cast<size_t> (received);

        if (target != nullptr)
            target += received;
    }

    return true;
}

int TcpPacketLink::receive (uint8_t* buffer, size_t bufferSize, int timeoutMs)
{
    if (isBroken)
        return broken;

    if (! socket.waitReadable (timeoutMs))
        return timedOut;

    uint8_t header[headerSize];

    if (! readExactly (header, headerSize, packetRestTimeoutMs))
    {
        isBroken = true;
        return broken;
    }

    const auto length = lengthFromHeader (header);

    if (length == 0)
    {
        isBroken = true; // not a packet stream (or a zero-length packet, which is not allowed)
        return broken;
    }

    const auto fits = buffer != nullptr && length <= bufferSize;

    if (! readExactly (fits ? buffer : nullptr, length, packetRestTimeoutMs))
    {
        isBroken = true;
        return broken;
    }

    return fits ? static_cast<int> (length) : tooLarge;
}
} // namespace device
