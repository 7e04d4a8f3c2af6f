#pragma once

#include <poll.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace emulator
{
/** One endpoint of the TCP variant of the virtual ports (docs/virtual-midi.md): a listening TCP
    socket on 127.0.0.1 (a port the system picks) and its entry, a file at entryPath whose text
    is "127.0.0.1:<port>\n". Every connection carries packets as a 4-byte little-endian length
    followed by that many bytes (1 to maxPacketSize). Non-blocking, for the emulator's poll loop.
*/
class TcpEndpoint
{
public:
    /** One packet received, with the descriptor of the client that sent it. */
    using Packet = std::pair<int, std::vector<uint8_t>>;

    TcpEndpoint (size_t maxClients, size_t maxPacketSize);
    ~TcpEndpoint();

    TcpEndpoint (const TcpEndpoint&) = delete;
    TcpEndpoint& operator= (const TcpEndpoint&) = delete;

    /** Listens and writes the entry (under temporaryPath first, then moved to entryPath, so a
        reader never sees half an address). On failure sets error and stays closed. */
    bool open (const std::string& entryPath, const std::string& temporaryPath, std::string& error);

    /** Removes the entry (only if it is still ours) and drops every client. */
    void close();

    bool isOpen() const noexcept { return listener >= 0; }

    void appendPollFds (std::vector<pollfd>& fds) const;

    /** Accepts new clients, reads what the ready ones sent and drops the vanished ones and
        those that broke the packet format. Returns the complete packets, in order. */
    std::vector<Packet> service (const std::vector<pollfd>& fds);

    /** Sends one packet to one client. A client that cannot take it whole at once misses it;
        one that took part of it is dropped, since its stream could not go on. */
    void sendTo (int client, const uint8_t* data, size_t length);

    void sendToAll (const uint8_t* data, size_t length);

    size_t clientCount() const noexcept { return clients.size(); }

    /** The TCP port it listens on; 0 when closed. */
    uint16_t port() const noexcept { return listeningPort; }

private:
    struct Client
    {
        int fd;
        std::vector<uint8_t> pending; ///< bytes of a packet not yet complete
    };

    void drop (int fd);

    const size_t maxClients;
    const size_t maxPacketSize;
    int listener = -1;
    uint16_t listeningPort = 0;
    std::string entry;
    std::string entryText;
    std::vector<Client> clients;
};
} // namespace emulator
