#pragma once

#include <string>

namespace platform
{
/** Connects a sequenced-packet Unix-domain socket to path, for the virtual MIDI ports and the
    benchmark's peer. Returns the descriptor (close-on-exec), or -1 when the path is too long for
    a socket address or nothing listens there. POSIX only: the Windows build reaches the virtual
    amplifier over TCP. */
int connectLocalSocket (const std::string& path);
} // namespace platform
