#include "tools/emulator/PortServer.h"

#include "tools/emulator/ListenerAccept.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace emulator
{
namespace
{
    std::string errnoText (const std::string& what)
    {
        return what + ": " + std::strerror (errno);
    }

    bool makeFolder (const std::string& path, std::string& error)
    {
        if (::mkdir (path.c_str(), 0755) == 0 || errno == EEXIST)
        {
            struct stat info {};

            if (::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode))
                return true;

            error = path + " exists and is not a folder";
            return false;
        }

        error = errnoText ("cannot create folder " + path);
        return false;
    }

    void closeAll (std::vector<int>& fds)
    {
        for (auto fd : fds)
            ::close (fd);

        fds.clear();
    }

    void closeAndForget (std::vector<int>& clients, int fd)
    {
        ::close (fd);
        clients.erase (std::remove (clients.begin(), clients.end(), fd), clients.end());
    }

    /** Finds the poll entry of fd; null when fd was not watched. */
    const pollfd* findEntry (const std::vector<pollfd>& fds, int fd)
    {
        for (const auto& entry : fds)
            if (entry.fd == fd)
                return &entry;

        return nullptr;
    }
} // namespace

PortServer::PortServer (std::string folderPath, std::string name)
    : folder (std::move (folderPath)), portName (std::move (name)),
      receiveBuffer (static_cast<size_t> (maxPacketSize))
{
}

PortServer::~PortServer()
{
    unplug();
}

int PortServer::makeListener (const std::string& path, const std::string& temporaryPath,
                              std::string& error, ino_t& inode)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;

    if (temporaryPath.size() >= sizeof (address.sun_path) || path.size() >= sizeof (address.sun_path))
    {
        error = "socket path too long: " + path;
        return -1;
    }

    std::memcpy (address.sun_path, temporaryPath.c_str(), temporaryPath.size() + 1);

    const auto fd = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (fd < 0)
    {
        error = errnoText ("cannot create socket");
        return -1;
    }

    ::unlink (temporaryPath.c_str()); // left over by a run that was killed

    struct stat info {};

    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (fd, 16) != 0 || ::stat (temporaryPath.c_str(), &info) != 0
        || ::rename (temporaryPath.c_str(), path.c_str()) != 0)
    {
        error = errnoText ("cannot offer " + path);
        ::unlink (temporaryPath.c_str());
        ::close (fd);
        return -1;
    }

    inode = info.st_ino;
    return fd;
}

bool PortServer::plug (std::string& error)
{
    if (isPlugged())
        return true;

    if (! makeFolder (folder, error) || ! makeFolder (folder + "/in", error)
        || ! makeFolder (folder + "/out", error))
        return false;

    // The temporary names lie outside in/ and out/, so no port list ever shows them.
    const auto stem = folder + "/.emulator-" + std::to_string (::getpid());

    // out/ first: a client that sees the input port finds the output port already there.
    outListener = makeListener (outPath(), stem + "-out", error, outInode);

    if (outListener < 0)
        return false;

    inListener = makeListener (inPath(), stem + "-in", error, inInode);

    if (inListener < 0)
    {
        removeSocketFile (outPath(), outInode);
        ::close (outListener);
        outListener = -1;
        return false;
    }

    return true;
}

void PortServer::removeSocketFile (const std::string& path, ino_t inode)
{
    // Remove only our own socket: another program may have taken the name meanwhile.
    struct stat info {};

    if (::lstat (path.c_str(), &info) == 0 && S_ISSOCK (info.st_mode) && info.st_ino == inode)
        ::unlink (path.c_str());
}

void PortServer::unplug()
{
    if (! isPlugged())
        return;

    // in/ first, mirroring plug: the input port never outlives the output port.
    removeSocketFile (inPath(), inInode);
    removeSocketFile (outPath(), outInode);
    ::close (inListener);
    ::close (outListener);
    inListener = outListener = -1;
    closeAll (inClients);
    closeAll (outClients);
}

void PortServer::appendPollFds (std::vector<pollfd>& fds) const
{
    if (! isPlugged())
        return;

    fds.push_back ({ inListener, POLLIN, 0 });
    fds.push_back ({ outListener, POLLIN, 0 });

    for (auto fd : inClients)
        fds.push_back ({ fd, POLLIN, 0 });

    for (auto fd : outClients)
        fds.push_back ({ fd, POLLIN, 0 });
}

void PortServer::acceptClients (int listener, std::vector<int>& clients)
{
    for (auto fd : acceptWaitingClients (listener, clients.size(), maxClientsPerSocket))
        clients.push_back (fd);
}

std::vector<std::vector<uint8_t>> PortServer::serviceReady (const std::vector<pollfd>& fds)
{
    std::vector<std::vector<uint8_t>> messages;

    if (! isPlugged())
        return messages;

    auto ready = [&fds] (int fd)
    {
        const auto* entry = findEntry (fds, fd);
        return entry != nullptr && entry->revents != 0;
    };

    // A seqpacket socket reads 0 bytes both for an empty packet and at the end; only a
    // reported hang-up tells them apart. An empty packet is simply no MIDI message.
    auto hungUp = [&fds] (int fd)
    {
        const auto* entry = findEntry (fds, fd);
        return entry != nullptr && (entry->revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    };

    // New listeners first: a client connects to in/ before it sends on out/, and must not
    // miss the reply to what it sends.
    if (ready (inListener))
        acceptClients (inListener, inClients);

    if (ready (outListener))
        acceptClients (outListener, outClients);

    // Work on copies of the client lists: closing a client changes the originals.
    for (auto fd : std::vector<int> (outClients))
    {
        if (! ready (fd))
            continue;

        // Read every packet that is waiting, so a burst is handled in one pass.
        for (;;)
        {
            msghdr header {};
            iovec vector { receiveBuffer.data(), receiveBuffer.size() };
            header.msg_iov = &vector;
            header.msg_iovlen = 1;

            const auto received = ::recvmsg (fd, &header, MSG_DONTWAIT);

            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;

            if (received < 0 || (received == 0 && hungUp (fd)))
            {
                closeAndForget (outClients, fd); // end of stream or error: the client is gone
                break;
            }

            if (received == 0)
                break; // an empty packet; a hang-up behind it shows in the next poll

            // A packet larger than a MIDI message may be is not one: drop it.
            if ((header.msg_flags & MSG_TRUNC) == 0)
                messages.emplace_back (receiveBuffer.begin(), receiveBuffer.begin() + received);
        }
    }

    // Clients of in/ only listen; whatever they send is read and dropped, and a hang-up ends them.
    for (auto fd : std::vector<int> (inClients))
    {
        if (! ready (fd))
            continue;

        for (;;)
        {
            const auto received = ::recv (fd, receiveBuffer.data(), receiveBuffer.size(), MSG_DONTWAIT);

            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;

            if (received < 0 || (received == 0 && hungUp (fd)))
            {
                closeAndForget (inClients, fd);
                break;
            }

            if (received == 0)
                break;
        }
    }

    return messages;
}

void PortServer::send (const uint8_t* data, int length)
{
    if (data == nullptr || length <= 0 || length > maxPacketSize)
        return;

    for (auto fd : std::vector<int> (inClients))
    {
        const auto sent = ::send (fd, data, static_cast<size_t> (length), MSG_NOSIGNAL | MSG_DONTWAIT);

        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS)
            closeAndForget (inClients, fd); // EPIPE, ECONNRESET: the client vanished
    }
}
} // namespace emulator
