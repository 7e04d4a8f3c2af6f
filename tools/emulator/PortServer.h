#pragma once

#include "tools/emulator/MidiEndpoint.h"

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace emulator
{
/** One MIDI port pair on virtual MIDI ports: <folder>/in/<name> carries the device's messages
    to every connected client, <folder>/out/<name> takes the clients' messages to the device.

    Both are listening Unix-domain SOCK_SEQPACKET sockets; every packet is one MIDI message.
    Plugging makes both sockets appear at once (each is made under a temporary name and
    moved into place only when it listens); unplugging removes them and drops every client.
*/
class PortServer final : public MidiEndpoint
{
public:
    static constexpr int maxPacketSize = 65536;
    static constexpr size_t maxClientsPerSocket = 64;

    PortServer (std::string folder, std::string portName);
    ~PortServer() override;

    PortServer (const PortServer&) = delete;
    PortServer& operator= (const PortServer&) = delete;

    /** Makes both sockets; true when they are in place. On failure sets error and stays unplugged. */
    bool plug (std::string& error) override;

    /** Removes both sockets and closes every connection; nothing happens when unplugged. */
    void unplug() override;

    bool isPlugged() const noexcept override { return inListener >= 0; }

    /** Appends the descriptors to watch; call serviceReady with the same entries after poll(). */
    void appendPollFds (std::vector<pollfd>& fds) const override;

    /** Accepts new clients, drops vanished ones and returns the messages received, in order. */
    std::vector<std::vector<uint8_t>> serviceReady (const std::vector<pollfd>& fds) override;

    /** Sends one message to every client of the in/ socket. A client that cannot take it
        (gone, or not reading) misses it; nothing blocks. */
    void send (const uint8_t* data, int length) override;

    std::string inPath() const { return folder + "/in/" + portName; }
    std::string outPath() const { return folder + "/out/" + portName; }

    /** Number of clients on the in/ and out/ sockets. */
    size_t inClientCount() const noexcept { return inClients.size(); }
    size_t outClientCount() const noexcept { return outClients.size(); }

private:
    /** A listening socket made under a temporary name and moved to path; -1 on failure. */
    int makeListener (const std::string& path, const std::string& temporaryPath, std::string& error, ino_t& inode);
    void acceptClients (int listener, std::vector<int>& clients);
    void removeSocketFile (const std::string& path, ino_t inode);

    std::string folder;
    std::string portName;
    int inListener = -1;
    int outListener = -1;
    ino_t inInode = 0;
    ino_t outInode = 0;
    std::vector<int> inClients;
    std::vector<int> outClients;
    std::vector<uint8_t> receiveBuffer;
};
} // namespace emulator
