#include "tools/emulator/ListenerAccept.h"

#include <sys/socket.h>
#include <unistd.h>

namespace emulator
{
std::vector<int> acceptWaitingClients (int listener, size_t clientCount, size_t maxClients)
{
    std::vector<int> accepted;

    for (;;)
    {
        const auto fd = ::accept4 (listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

        if (fd < 0)
            break; // EAGAIN: all taken; anything else: the client is gone already

        if (clientCount + accepted.size() >= maxClients)
            ::close (fd);
        else
            accepted.push_back (fd);
    }

    return accepted;
}
} // namespace emulator
