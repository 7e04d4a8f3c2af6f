#pragma once

#include <string>

namespace platform
{
/** True where the system has sequenced-packet Unix-domain sockets (POSIX). The Windows build has
    none and reaches the virtual amplifier over TCP. */
bool hasLocalSockets();

/** Connects a sequenced-packet Unix-domain socket to path, for the virtual MIDI ports and the
    benchmark's peer. Returns the descriptor (close-on-exec), or -1 when the path is too long for
    a socket address or nothing listens there. Only where hasLocalSockets() is true. */
int connectLocalSocket (const std::string& path);
} // namespace platform
