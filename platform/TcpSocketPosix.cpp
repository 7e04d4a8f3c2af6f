/*
 * Carries a byte stream to a port on this machine over POSIX sockets. connectToLoopback makes the
 * descriptor and hands it to a TcpSocket, which owns it and closes it when destroyed; a failure to
 * create or connect it gives an unconnected socket instead. Sending, waiting and receiving only
 * read the descriptor and change nothing in the object.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace platform
{
TcpSocket TcpSocket::connectToLoopback (uint16_t port, int sendTimeoutMs)
{
    const auto s = ::socket (AF_INET, SOCK_STREAM, IPPROTO_TCP);

    if (s < 0)
        return {};

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (::connect (s, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (s);
        return {};
    }

    int noDelay = 1;
    ::setsockopt (s, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof (noDelay));

    // The microseconds must stay below a million, so the time is split: 2500 ms becomes 2 s and
    // 500000 µs. A total of 0 would mean no limit.
    timeval timeout { sendTimeoutMs / 1000, (sendTimeoutMs % 1000) * 1000 };
    ::setsockopt (s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));

    return TcpSocket (s);
}

TcpSocket::TcpSocket (TcpSocket&& other) noexcept : handle (other.handle)
{
    // Otherwise both objects would close the same descriptor number, which by the second close may
    // belong to something else.
    other.handle = unconnected;
}

TcpSocket::~TcpSocket()
{
    if (isConnected())
        ::close (static_cast<int> (handle));
}

long TcpSocket::send (const uint8_t* data, size_t length) const
{
    for (;;)
    {
        // MSG_NOSIGNAL: a peer that vanished must not kill the process with SIGPIPE.
        const auto result = ::send (static_cast<int> (handle), data, length, MSG_NOSIGNAL);

        if (result < 0 && errno == EINTR)
            continue;

        // The system may take only part of the data, so a result below length leaves the rest for
        // the caller to send.
        return static_cast<long> (result);
    }
}

bool TcpSocket::waitReadable (int timeoutMs) const
{
    pollfd entry { static_cast<int> (handle), POLLIN, 0 };

    for (;;)
    {
        const auto result = ::poll (&entry, 1, timeoutMs);

        if (result < 0 && errno == EINTR)
            continue;

        // poll reports hang-ups and errors without being asked, so they count as readable too and
        // the next receive() shows which it was.
        return result > 0;
    }
}

long TcpSocket::receive (uint8_t* target, size_t length) const
{
    for (;;)
    {
        const auto result = ::recv (static_cast<int> (handle), target, length, 0);

        if (result < 0 && errno == EINTR)
            continue;

        return static_cast<long> (result);
    }
}

void TcpSocket::shutdown() const
{
    ::shutdown (static_cast<int> (handle), SHUT_RDWR);
}
} // namespace platform
