#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
/** True where the system has sequenced-packet Unix-domain sockets (POSIX). The Windows build has
    none and reaches the virtual amplifier over TCP. The functions below exist only where this is
    true. */
bool hasLocalSockets();

/** Connects a sequenced-packet Unix-domain socket to path, for the virtual MIDI ports and the
    benchmark's peer. Returns the descriptor (close-on-exec), or -1 when the path is too long for
    a socket address or nothing listens there. */
int connectLocalSocket (const std::string& path);

/** The names of the socket entries in directory (links not followed), sorted ascending; empty
    when the folder cannot be read. */
std::vector<std::string> localSocketNamesIn (const std::string& directory);

/** Waits for the next packet on fd and copies up to size bytes of it into buffer, trying again
    after an interruption. Returns the packet's real length, more than size when it was cut;
    0 for an empty packet and at the end of the connection; -1 on an error. */
long long receiveLocalPacket (int fd, uint8_t* buffer, size_t size);

/** True when a packet with bytes waits on fd; does not wait. */
bool localPacketWaiting (int fd);

/** True when the peer of fd has hung up or the connection is broken; does not wait. */
bool localSocketHungUp (int fd);

/** Makes a send on fd give up after seconds. */
void setLocalSendTimeout (int fd, int seconds);

/** Sends data as one packet, trying again after an interruption; true when all size bytes went
    out. A peer that has gone makes it fail, never raises a signal. */
bool sendLocalPacket (int fd, const uint8_t* data, size_t size);

/** Shuts both directions of fd down, which wakes a thread waiting in receiveLocalPacket(). */
void shutdownLocalSocket (int fd);

/** Closes fd. */
void closeLocalSocket (int fd);
} // namespace platform
