#pragma once

#include "platform/TcpSocket.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace device
{
/** A TCP connection to 127.0.0.1 that carries packets: the TCP variant of the virtual MIDI ports
    and of the Bluetooth module's endpoint (docs/virtual-midi.md).

    TCP is a byte stream, so each packet travels as a 4-byte little-endian length (1 to
    maxPacketSize) followed by that many bytes. A length outside that range breaks the
    connection. The socket itself is the platform's (platform/TcpSocket.h).
*/
class TcpPacketLink
{
public:
    static constexpr size_t maxPacketSize = 65536;
    static constexpr size_t headerSize = 4;

    /** receive() results besides a packet length. */
    static constexpr int timedOut = 0;    ///< no packet began within the wait
    static constexpr int broken = -1;     ///< closed by either side, or not a packet stream
    static constexpr int tooLarge = -2;   ///< a packet longer than the buffer was read and dropped

    /** Connects to 127.0.0.1:port; null when nothing listens there. */
    static std::unique_ptr<TcpPacketLink> connectToLoopback (uint16_t port);

    ~TcpPacketLink();
    TcpPacketLink (const TcpPacketLink&) = delete;
    TcpPacketLink& operator= (const TcpPacketLink&) = delete;

    /** Sends one packet (1 to maxPacketSize bytes). Fails when the peer is gone, or when the
        peer takes nothing for 2 seconds; a half-sent packet breaks the link for good. */
    bool send (const uint8_t* data, size_t length);

    /** Waits at most timeoutMs for the next packet and copies it into buffer. Returns its
        length, or timedOut, broken or tooLarge. Once a packet has begun, its remaining bytes
        must follow within 2 seconds, else the link is broken. */
    int receive (uint8_t* buffer, size_t bufferSize, int timeoutMs);

    /** Shuts the connection down in both directions; later sends and receives fail. Safe to
        call while another thread sends or receives. */
    void shutdown();

    /** Writes the packet header for length into header[0..3]. */
    static void putHeader (uint8_t* header, uint32_t length);

    /** The packet length a header announces; 0 when it is not a valid length. */
    static uint32_t lengthFromHeader (const uint8_t* header);

private:
    explicit TcpPacketLink (platform::TcpSocket connectedSocket);

    /** Reads exactly length bytes (or drops them when target is null) within timeoutMs. */
    bool readExactly (uint8_t* target, size_t length, int timeoutMs);

    const platform::TcpSocket socket;
    bool isBroken = false;
};
} // namespace device
