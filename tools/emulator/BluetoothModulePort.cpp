/*
 * Owns a listening socket in the file system and the clients accepted from it, for a caller that
 * runs the poll loop. offer() makes the socket, appendPollFds() adds its descriptors to the
 * caller's list, and serviceReady() looks the results up by descriptor, so the list may hold other
 * entries too. Each received packet carries its client's descriptor, which is what reply() expects
 * back. A negative listener means not offered, and polling and servicing then do nothing.
 */
#include "tools/emulator/BluetoothModulePort.h"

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
BluetoothModulePort::BluetoothModulePort (std::string folderPath, std::string name)
    : folder (std::move (folderPath)), portName (std::move (name))
{
}

BluetoothModulePort::~BluetoothModulePort()
{
    withdraw();
}

bool BluetoothModulePort::offer (std::string& error)
{
    if (isOffered())
        return true;

    const auto btFolder = folder + "/bt";

    // A folder left from an earlier run is fine, so EEXIST does not count as a failure.
    if (::mkdir (folder.c_str(), 0755) != 0 && errno != EEXIST)
    {
        error = "cannot create folder " + folder + ": " + std::strerror (errno);
        return false;
    }

    if (::mkdir (btFolder.c_str(), 0755) != 0 && errno != EEXIST)
    {
        error = "cannot create folder " + btFolder + ": " + std::strerror (errno);
        return false;
    }

    // Made outside bt/ and moved in only when listening, so a client never finds a dead module.
    const auto temporaryPath = folder + "/.emulator-" + std::to_string (::getpid()) + "-bt";
    const auto finalPath = path();

    sockaddr_un address {};
    address.sun_family = AF_UNIX;

    // The comparison leaves room for the closing zero. The final path is checked too, because
    // clients have to fit it into the same kind of address.
    if (temporaryPath.size() >= sizeof (address.sun_path) || finalPath.size() >= sizeof (address.sun_path))
    {
        error = "socket path too long: " + finalPath;
        return false;
    }

    std::memcpy (address.sun_path, temporaryPath.c_str(), temporaryPath.size() + 1);
    const auto fd = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (fd < 0)
    {
        error = std::string ("cannot create socket: ") + std::strerror (errno);
        return false;
    }

    ::unlink (temporaryPath.c_str());
    struct stat info {};

    // The inode is read while the file still has its temporary name; the rename keeps it, so
    // withdraw() can recognise the file later. The rename also replaces a socket file left at the
    // final path.
    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 4) != 0
        || ::stat (temporaryPath.c_str(), &info) != 0 || ::rename (temporaryPath.c_str(), finalPath.c_str()) != 0)
    {
        error = "cannot offer " + finalPath + ": " + std::strerror (errno);
        ::unlink (temporaryPath.c_str());
        ::close (fd);
        return false;
    }

    listener = fd;
    inode = info.st_ino;
    return true;
}

void BluetoothModulePort::withdraw()
{
    if (! isOffered())
        return;

    struct stat info {};
    const auto finalPath = path();

    // If another process has since put its own socket at this path, the inode differs and that
    // file stays. lstat() looks at the entry itself and does not follow a link.
    if (::lstat (finalPath.c_str(), &info) == 0 && S_ISSOCK (info.st_mode) && info.st_ino == inode)
        ::unlink (finalPath.c_str());

    ::close (listener);
    listener = -1;

    for (auto fd : clients)
        ::close (fd);

    clients.clear();
}

void BluetoothModulePort::appendPollFds (std::vector<pollfd>& fds) const
{
    if (! isOffered())
        return;

    fds.push_back ({ listener, POLLIN, 0 });

    for (auto fd : clients)
        fds.push_back ({ fd, POLLIN, 0 });
}

std::vector<BluetoothModulePort::Packet> BluetoothModulePort::serviceReady (const std::vector<pollfd>& fds)
{
    std::vector<Packet> packets;

    if (! isOffered())
        return packets;

    auto revents = [&fds] (int fd) -> short
    {
        for (const auto& entry : fds)
            if (entry.fd == fd)
                return entry.revents;

        return 0;
    };

    std::vector<int> gone;
    std::vector<uint8_t> buffer (maxPacketSize);

    for (auto fd : clients)
    {
        if ((revents (fd) & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;

        // The socket type keeps message boundaries, so one recv() gives one packet. A client with
        // more waiting is served again on the next poll.
        const auto received = ::recv (fd, buffer.data(), buffer.size(), MSG_DONTWAIT);

        if (received > 0)
            packets.push_back ({ fd, std::vector<uint8_t> (buffer.begin(), buffer.begin() + received) });
        else if (received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            gone.push_back (fd);
    }

    // Closed after the loop above, because erasing from clients there would invalidate its
    // iterators.
    for (auto fd : gone)
    {
        ::close (fd);
        clients.erase (std::remove (clients.begin(), clients.end(), fd), clients.end());
    }

    // Accepting comes last: a new client may get the number of a descriptor just closed, and the
    // old poll result would otherwise be taken for its own.
    if ((revents (listener) & POLLIN) != 0)
        for (auto fd : acceptWaitingClients (listener, clients.size(), maxClients))
            clients.push_back (fd);

    return packets;
}

void BluetoothModulePort::reply (int client, const uint8_t* data, size_t length)
{
    // The client may have been dropped since its packet was read. MSG_NOSIGNAL keeps a closed peer
    // from raising SIGPIPE, and MSG_DONTWAIT keeps a full one from blocking the caller.
    if (std::find (clients.begin(), clients.end(), client) != clients.end())
        ::send (client, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
}
} // namespace emulator
