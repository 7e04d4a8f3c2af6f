#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace emulator
{
/** The Bluetooth module's download endpoint: a listening Unix-domain SOCK_SEQPACKET socket at
    <folder>/bt/<port name>, offered while the amplifier is in Bluetooth update mode. Every
    packet is one message of the download protocol; answers go back to the client that asked.
*/
class BluetoothModulePort
{
public:
    static constexpr size_t maxClients = 8;
    static constexpr size_t maxPacketSize = 4096;

    /** One packet received from a client. */
    struct Packet
    {
        int client;
        std::vector<uint8_t> data;
    };

    BluetoothModulePort (std::string folder, std::string portName);
    ~BluetoothModulePort();

    BluetoothModulePort (const BluetoothModulePort&) = delete;
    BluetoothModulePort& operator= (const BluetoothModulePort&) = delete;

    /** Makes the socket appear (made under a temporary name, then moved into place). */
    bool offer (std::string& error);

    /** Removes the socket (only if it is still ours) and drops every client. */
    void withdraw();

    bool isOffered() const noexcept { return listener >= 0; }

    void appendPollFds (std::vector<pollfd>& fds) const;

    /** Accepts new clients, drops vanished ones and returns the packets received. */
    std::vector<Packet> serviceReady (const std::vector<pollfd>& fds);

    /** Sends one packet to a client; a client that cannot take it misses it. */
    void reply (int client, const uint8_t* data, size_t length);

    std::string path() const { return folder + "/bt/" + portName; }

private:
    std::string folder;
    std::string portName;
    int listener = -1;
    ino_t inode = 0;
    std::vector<int> clients;
};
} // namespace emulator
