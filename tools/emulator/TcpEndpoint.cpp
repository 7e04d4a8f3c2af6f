/*
 * Runs a loopback TCP listener whose address is published through an entry file, and exchanges
 * length-prefixed packets with its clients. The listener descriptor doubles as the open flag, so
 * the other listening state counts only while it is not negative. In the poll loop, appendPollFds
 * comes first, then poll, and service gets the same list back with its results. Bytes that do not
 * yet form a whole packet wait in the client's own buffer between calls. Sending can drop a
 * client, so the client list may shrink outside service too.
 */
#include "tools/emulator/TcpEndpoint.h"

#include "device/TcpPacketLink.h"
#include "device/TcpPortFolder.h"
#include "tools/emulator/ListenerAccept.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace emulator
{
namespace
{
    // Must be called before any other system call, such as close, can overwrite errno.
    std::string errnoText (const std::string& what)
    {
        return what + ": " + std::strerror (errno);
    }

    // A file that cannot be opened reads as an empty string, so close() then sees a mismatch with
    // its entry text and removes nothing.
    std::string readWholeFile (const std::string& path)
    {
        std::ifstream stream (path, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }
} // namespace

TcpEndpoint::TcpEndpoint (size_t clientLimit, size_t packetLimit)
    : maxClients (clientLimit), maxPacketSize (packetLimit)
{
}

TcpEndpoint::~TcpEndpoint()
{
    close();
}

bool TcpEndpoint::open (const std::string& entryPath, const std::string& temporaryPath, std::string& error)
{
    if (isOpen())
        return true;

    const auto fd = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (fd < 0)
    {
        error = errnoText ("cannot create socket");
        return false;
    }

    // Only this machine may connect: the amplifier listens on the loopback address alone.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port; getsockname below overwrites address with the one
    // it chose.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t size = sizeof (address);

    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 16) != 0
        || ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &size) != 0)
    {
        error = errnoText ("cannot listen on 127.0.0.1 for " + entryPath);
        ::close (fd);
        return false;
    }

    const auto text = device::formatAddress (ntohs (address.sin_port));

    {
        // The text goes to the temporary name first because rename replaces the entry in one step.
        // Closing before the check flushes the text, so the stream state covers a failed open,
        // write or flush alike.
        std::ofstream file (temporaryPath, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();

        if (! file || std::rename (temporaryPath.c_str(), entryPath.c_str()) != 0)
        {
            error = errnoText ("cannot offer " + entryPath);
            std::remove (temporaryPath.c_str());
            ::close (fd);
            return false;
        }
    }

    // The members are set only once the entry is in place, so every failure above leaves isOpen()
    // false and close() with nothing to do.
    listener = fd;
    listeningPort = ntohs (address.sin_port);
    entry = entryPath;
    entryText = text;
    return true;
}

void TcpEndpoint::close()
{
    if (! isOpen())
        return;

    // Remove only our own entry: another amplifier may have taken the name meanwhile.
    if (readWholeFile (entry) == entryText)
        std::remove (entry.c_str());

    ::close (listener);
    listener = -1;
    listeningPort = 0;

    for (const auto& client : clients)
        ::close (client.fd);

    clients.clear();
}

void TcpEndpoint::appendPollFds (std::vector<pollfd>& fds) const
{
    if (! isOpen())
        return;

    fds.push_back ({ listener, POLLIN, 0 });

    for (const auto& client : clients)
        fds.push_back ({ client.fd, POLLIN, 0 });
}

void TcpEndpoint::drop (int fd)
{
    ::close (fd);
    clients.erase (std::remove_if (clients.begin(), clients.end(), [fd] (const Client& c) { return c.fd == fd; }),
                   clients.end());
}

std::vector<TcpEndpoint::Packet> TcpEndpoint::service (const std::vector<pollfd>& fds)
{
    std::vector<Packet> packets;

    if (! isOpen())
        return packets;

    // Any event counts, not just POLLIN: a hangup or error must also lead to recv, which then
    // reports the end. A descriptor missing from the list is not ready.
    auto ready = [&fds] (int fd)
    {
        for (const auto& e : fds)
            if (e.fd == fd)
                return e.revents != 0;

        return false;
    };

    // Clients to drop are collected here, since drop() erases from the list the loop below is
    // walking.
    std::vector<int> gone;
    uint8_t buffer[16384];

    for (auto& client : clients)
    {
        if (! ready (client.fd))
            continue;

        // A client may send its last packets and close at once: what came before the end of
        // its stream is still handled.
        bool ended = false;

        // Reads until the socket has no more to give, so one call takes in everything that has
        // arrived, across several buffers if needed.
        for (;;)
        {
            const auto received = ::recv (client.fd, buffer, sizeof (buffer), MSG_DONTWAIT);

            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;

            if (received <= 0)
            {
                ended = true; // end of stream or error: the client is gone
                break;
            }

            client.pending.insert (client.pending.end(), buffer, buffer + received);
        }

        // Cut out every complete packet; a length outside 1..maxPacketSize is not our format.
        size_t position = 0;
        bool broken = false;

        // With a 4-byte header and 9 bytes pending, a first packet of length 3 takes 7 bytes.
        // Position becomes 7, the 2 bytes left are too few for a header, and they stay for the
        // next call.
        while (client.pending.size() - position >= device::TcpPacketLink::headerSize)
        {
            const auto length = device::TcpPacketLink::lengthFromHeader (client.pending.data() + position);

            if (length == 0 || length > maxPacketSize)
            {
                broken = true;
                break;
            }

            // The subtraction cannot wrap, because the loop condition has already made sure of a
            // whole header. An incomplete body leaves position at its header, so the header is
            // read again next time.
            if (client.pending.size() - position - device::TcpPacketLink::headerSize < length)
                break;

            const auto* start = client.pending.data() + position + device::TcpPacketLink::headerSize;
            packets.push_back ({ client.fd, std::vector<uint8_t> (start, start + length) });
            position += device::TcpPacketLink::headerSize + length;
        }

        // Erasing once after the loop moves the remaining bytes a single time, however many
        // packets were cut out.
        client.pending.erase (client.pending.begin(), client.pending.begin() + static_cast<std::ptrdiff_t> (position));

        if (broken || ended)
            gone.push_back (client.fd);
    }

    for (auto fd : gone)
        drop (fd);

    // Accepting comes after the drops, so the places they freed are already out of the count
    // passed on. New clients are not in this poll list and are first read in a later call.
    if (ready (listener))
    {
        for (auto fd : acceptWaitingClients (listener, clients.size(), maxClients))
        {
            // Without this the system may hold back small packets to join them, which would delay
            // short messages.
            int noDelay = 1;
            ::setsockopt (fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof (noDelay));
            clients.push_back ({ fd, {} });
        }
    }

    return packets;
}

void TcpEndpoint::sendTo (int client, const uint8_t* data, size_t length)
{
    if (data == nullptr || length == 0 || length > maxPacketSize)
        return;

    // The client may have been dropped since its packet was received, so its descriptor is checked
    // against the list before anything is written to it.
    if (std::none_of (clients.begin(), clients.end(), [client] (const Client& c) { return c.fd == client; }))
        return;

    std::vector<uint8_t> packet (device::TcpPacketLink::headerSize + length);
    device::TcpPacketLink::putHeader (packet.data(), static_cast<uint32_t> (length));
    std::memcpy (packet.data() + device::TcpPacketLink::headerSize, data, length);

    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end
    // the process. Header and body go out in one call, so a full buffer can refuse both together.
    const auto sent = ::send (client, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);

    if (sent == static_cast<ssize_t> (packet.size()))
        return;

    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS))
        return; // full: this client misses the message, its stream stays whole

    drop (client); // gone, or part of a packet sent
}

void TcpEndpoint::sendToAll (const uint8_t* data, size_t length)
{
    // Works on a copy of the descriptors, since sendTo may drop a client and so change the list in
    // the middle of the loop.
    std::vector<int> targets;

    for (const auto& client : clients)
        targets.push_back (client.fd);

    for (auto fd : targets)
        sendTo (fd, data, length);
}
} // namespace emulator
