/*
 * Carries a byte stream to a port on this machine over Winsock. The library is started by the
 * first connection attempt, and since a connected TcpSocket comes only from connectToLoopback or a
 * move, the other methods can rely on it running. The object owns its socket and closes it when
 * destroyed.
 */
#include "platform/TcpSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform
{
namespace
{
    // The header stores the handle as intptr_t to stay free of Winsock types; the cast gives back
    // the same value.
    SOCKET native (intptr_t handle) { return static_cast<SOCKET> (handle); }

    bool startSockets()
    {
        // Winsock stays started for the life of the process.
        static const bool started = []
        {
            // A static's initialiser runs once, even when several threads connect at the same
            // time. A failed start is remembered as well, so later connections fail without
            // another try.
            WSADATA data {};
            return WSAStartup (MAKEWORD (2, 2), &data) == 0;
        }();
        return started;
    }
} // namespace

TcpSocket TcpSocket::connectToLoopback (uint16_t port, int sendTimeoutMs)
{
    if (! startSockets())
        return {};

    const auto s = ::socket (AF_INET, SOCK_STREAM, IPPROTO_TCP);

    if (s == INVALID_SOCKET)
        return {};

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (::connect (s, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::closesocket (s);
        return {};
    }

    int noDelay = 1;
    ::setsockopt (s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*> (&noDelay), sizeof (noDelay));

    // Winsock takes this option as a DWORD of milliseconds, not as a timeval, so the value is
    // passed unsplit; 0 means no limit.
    DWORD timeout = static_cast<DWORD> (sendTimeoutMs);
    ::setsockopt (s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*> (&timeout), sizeof (timeout));

    return TcpSocket (static_cast<intptr_t> (s));
}

TcpSocket::TcpSocket (TcpSocket&& other) noexcept : handle (other.handle)
{
    // The new object owns the socket now, and the old one's destructor must not close it as well.
    other.handle = unconnected;
}

TcpSocket::~TcpSocket()
{
    if (isConnected())
        ::closesocket (native (handle));
}

long TcpSocket::send (const uint8_t* data, size_t length) const
{
    // Winsock raises no signal for a vanished peer, and no call is broken off by one.
    return ::send (native (handle), reinterpret_cast<const char*> (data), static_cast<int> (length), 0);
}

bool TcpSocket::waitReadable (int timeoutMs) const
{
    fd_set readable;
    FD_ZERO (&readable);
    FD_SET (native (handle), &readable);
    timeval timeout { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
    // Winsock ignores the first argument, hence the 0. A closed stream counts as readable, and a
    // time-out gives 0, so it returns false.
    return ::select (0, &readable, nullptr, nullptr, &timeout) > 0;
}

long TcpSocket::receive (uint8_t* target, size_t length) const
{
    return ::recv (native (handle), reinterpret_cast<char*> (target), static_cast<int> (length), 0);
}

void TcpSocket::shutdown() const
{
    ::shutdown (native (handle), SD_BOTH);
}
} // namespace platform
