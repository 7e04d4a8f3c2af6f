/*
 * Wraps sequenced-packet Unix-domain sockets behind plain int descriptors, so callers need no
 * system headers. A descriptor comes from connectLocalSocket and stays the caller's until
 * closeLocalSocket; nothing is remembered here between calls. Packets keep their boundaries, so
 * one send is matched by one receive, and the two probes look at a descriptor without taking
 * anything from it.
 */
#include "platform/LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{
bool hasLocalSockets() { return true; }

int connectLocalSocket (const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;

    // sun_path must hold the terminating zero too: with the 108 bytes Linux gives it, a path of
    // 107 bytes passes and one of 108 is refused. This check is what bounds the memcpy below.
    if (path.size() >= sizeof (address.sun_path))
        return -1;

    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    const auto fd = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return -1;

    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return -1;
    }

    return fd;
}

std::vector<std::string> localSocketNamesIn (const std::string& directory)
{
    std::vector<std::string> names;

    if (auto* dir = ::opendir (directory.c_str()))
    {
        while (auto* entry = ::readdir (dir))
        {
            struct stat info {};
            const auto path = directory + "/" + entry->d_name;

            // An entry that vanishes between readdir and lstat fails here and is simply left out.
            if (::lstat (path.c_str(), &info) == 0 && S_ISSOCK (info.st_mode))
                names.emplace_back (entry->d_name);
        }

        ::closedir (dir);
    }

    std::sort (names.begin(), names.end());
    return names;
}

long long receiveLocalPacket (int fd, uint8_t* buffer, size_t size)
{
    for (;;)
    {
        // MSG_TRUNC: the result is the packet's real length, even when it did not fit.
        const auto received = ::recv (fd, buffer, size, MSG_TRUNC);

        if (received < 0 && errno == EINTR)
            continue;

        return received < 0 ? -1 : static_cast<long long> (received);
    }
}

bool localPacketWaiting (int fd)
{
    uint8_t first = 0;
    // Peeking leaves the packet queued for the next receiveLocalPacket. An empty packet or a
    // closed connection gives 0 and an empty queue gives -1, so all of these read as false.
    return ::recv (fd, &first, 1, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC) > 0;
}

bool localSocketHungUp (int fd)
{
    pollfd entry { fd, POLLIN | POLLRDHUP, 0 };
    // Only POLLRDHUP has to be asked for; poll reports the other three by itself. Waiting data
    // alone sets POLLIN, which the mask drops.
    return ::poll (&entry, 1, 0) != 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void setLocalSendTimeout (int fd, int seconds)
{
    // A timeval of zero means no limit, so 0 seconds lets a send wait without end.
    timeval timeout { seconds, 0 };
    ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));
}

bool sendLocalPacket (int fd, const uint8_t* data, size_t size)
{
    for (;;)
    {
        // MSG_NOSIGNAL: a peer that vanished must not kill the process with SIGPIPE.
        const auto sent = ::send (fd, data, size, MSG_NOSIGNAL);

        if (sent < 0 && errno == EINTR)
            continue;

        return sent == static_cast<ssize_t> (size);
    }
}

void shutdownLocalSocket (int fd) { ::shutdown (fd, SHUT_RDWR); }

void closeLocalSocket (int fd) { ::close (fd); }
} // namespace platform
