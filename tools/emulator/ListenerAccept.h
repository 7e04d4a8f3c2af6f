#pragma once

#include <cstddef>
#include <vector>

namespace emulator
{
/** Takes every connection waiting on a non-blocking listening socket and returns the new
    (non-blocking) sockets, as many as keep the clients at most maxClients. Those beyond the
    limit are closed at once: a client is turned away rather than starving the others. */
std::vector<int> acceptWaitingClients (int listener, size_t clientCount, size_t maxClients);
} // namespace emulator
