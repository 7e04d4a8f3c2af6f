#include "device/TcpPacketLink.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef _WIN32
 #include <winsock2.h>
 #include <ws2tcpip.h>
#else
 #include <arpa/inet.h>
 #include <netinet/in.h>
 #include <netinet/tcp.h>
 #include <poll.h>
 #include <sys/socket.h>
 #include <sys/time.h>
 #include <unistd.h>
 #include <cerrno>
#endif

namespace qmhw
{
namespace
{
    constexpr int sendTimeoutMs = 2000;
    constexpr int packetRestTimeoutMs = 2000;

#ifdef _WIN32
    using NativeSocket = SOCKET;
    const NativeSocket invalidSocket = INVALID_SOCKET;

    bool startSockets()
    {
        // Winsock stays started for the life of the process.
        static const bool started = []
        {
            WSADATA data {};
            return WSAStartup (MAKEWORD (2, 2), &data) == 0;
        }();
        return started;
    }

    void closeSocket (NativeSocket s) { ::closesocket (s); }
    bool interrupted() { return false; }
    constexpr int sendFlags = 0;
#else
    using NativeSocket = int;
    const NativeSocket invalidSocket = -1;
    bool startSockets() { return true; }
    void closeSocket (NativeSocket s) { ::close (s); }
    bool interrupted() { return errno == EINTR; }
    // A peer that vanished must not kill the process with SIGPIPE.
    constexpr int sendFlags = MSG_NOSIGNAL;
#endif

    NativeSocket native (intptr_t handle) { return static_cast<NativeSocket> (handle); }

    int remainingMs (std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        return left > 0 ? static_cast<int> (left) : 0;
    }
} // namespace

std::unique_ptr<TcpPacketLink> TcpPacketLink::connectToLoopback (uint16_t port)
{
    if (port == 0 || ! startSockets())
        return nullptr;

    const auto s = ::socket (AF_INET, SOCK_STREAM, IPPROTO_TCP);

    if (s == invalidSocket)
        return nullptr;

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (::connect (s, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        closeSocket (s);
        return nullptr;
    }

    // MIDI messages are small and answered one by one: send each at once.
    int noDelay = 1;
    ::setsockopt (s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*> (&noDelay), sizeof (noDelay));

    // A peer that stops reading must not block the sender for ever.
   #ifdef _WIN32
    DWORD timeout = sendTimeoutMs;
   #else
    timeval timeout { sendTimeoutMs / 1000, (sendTimeoutMs % 1000) * 1000 };
   #endif
    ::setsockopt (s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*> (&timeout), sizeof (timeout));

    return std::unique_ptr<TcpPacketLink> (new TcpPacketLink (static_cast<intptr_t> (s)));
}

TcpPacketLink::TcpPacketLink (intptr_t connectedSocket) : socket (connectedSocket) {}

TcpPacketLink::~TcpPacketLink()
{
    closeSocket (native (socket));
}

void TcpPacketLink::shutdown()
{
   #ifdef _WIN32
    ::shutdown (native (socket), SD_BOTH);
   #else
    ::shutdown (native (socket), SHUT_RDWR);
   #endif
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
        const auto result = ::send (native (socket), reinterpret_cast<const char*> (packet.data() + sent),
                                    static_cast<int> (packet.size() - sent), sendFlags);

        if (result < 0 && interrupted())
            continue;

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

bool TcpPacketLink::waitReadable (int timeoutMs)
{
   #ifdef _WIN32
    fd_set readable;
    FD_ZERO (&readable);
    FD_SET (native (socket), &readable);
    timeval timeout { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
    return ::select (0, &readable, nullptr, nullptr, &timeout) > 0;
   #else
    pollfd entry { native (socket), POLLIN, 0 };

    for (;;)
    {
        const auto result = ::poll (&entry, 1, timeoutMs);

        if (result < 0 && interrupted())
            continue;

        return result > 0;
    }
   #endif
}

bool TcpPacketLink::readExactly (uint8_t* target, size_t length, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    uint8_t scratch[4096];

    while (length > 0)
    {
        if (! waitReadable (remainingMs (deadline)))
            return false;

        auto* into = target != nullptr ? target : scratch;
        const auto wanted = target != nullptr ? length : std::min (length, sizeof (scratch));
        const auto received = ::recv (native (socket), reinterpret_cast<char*> (into), static_cast<int> (wanted), 0);

        if (received < 0 && interrupted())
            continue;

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

    if (! waitReadable (timeoutMs))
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
} // namespace qmhw
