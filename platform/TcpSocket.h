#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{
/** A TCP connection to this machine (127.0.0.1) through the system's sockets: POSIX sockets, or
    Winsock on Windows. Only the few calls a packet link over it needs; closed when destroyed.
*/
class TcpSocket
{
public:
    /** Connects to 127.0.0.1:port. Each write goes out at once instead of waiting to be joined
        with the next, and a send the peer takes nothing of for sendTimeoutMs fails. Returns an
        unconnected socket when nothing listens there or the system offers no sockets. */
    static TcpSocket connectToLoopback (uint16_t port, int sendTimeoutMs);

    /** An unconnected socket. */
    TcpSocket() = default;
    TcpSocket (TcpSocket&& other) noexcept;
    ~TcpSocket();

    TcpSocket (const TcpSocket&) = delete;
    TcpSocket& operator= (const TcpSocket&) = delete;
    TcpSocket& operator= (TcpSocket&&) = delete;

    bool isConnected() const noexcept { return handle != unconnected; }

    /** Sends up to length bytes of data: the number the system took, or 0 or less when the peer
        is gone or took nothing within the send timeout. A peer that vanished never ends the
        process (no SIGPIPE); a call broken off by a signal is made again. */
    long send (const uint8_t* data, size_t length) const;

    /** Waits at most timeoutMs until a receive() would not block: data, the end of the stream or
        an error. False on time-out. */
    bool waitReadable (int timeoutMs) const;

    /** Reads up to length bytes of what has arrived: the number read, 0 at the end of the
        stream, less on an error. A call broken off by a signal is made again. */
    long receive (uint8_t* target, size_t length) const;

    /** Shuts the connection down in both directions; safe while another thread sends, waits or
        receives on it. */
    void shutdown() const;

private:
    static constexpr intptr_t unconnected = -1;

    explicit TcpSocket (intptr_t connected) noexcept : handle (connected) {}

    intptr_t handle = unconnected;
};
} // namespace platform
