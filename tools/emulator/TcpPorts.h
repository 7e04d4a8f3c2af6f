#pragma once

#include "tools/emulator/BluetoothModulePort.h"
#include "tools/emulator/TcpEndpoint.h"

#include <string>
#include <vector>

namespace emulator
{
/** The amplifier's ports in the TCP variant of the virtual ports, offered beside the Unix ones
    (--tcp FOLDER) for programs that cannot use Unix packet sockets, such as the Windows updater
    under Wine: <folder>/in/<name> and <folder>/out/<name> for MIDI, <folder>/bt/<name> for the
    Bluetooth module while the amplifier is in Bluetooth update mode. Each entry is a file naming
    a 127.0.0.1 address. With no folder given everything here does nothing.
*/
class TcpPorts
{
public:
    TcpPorts (std::string folder, std::string portName);

    bool enabled() const noexcept { return ! folder.empty(); }

    /** Offers in/ and out/ (out/ first, as with the Unix ports). */
    bool plug (std::string& error);
    void unplug();
    bool isPlugged() const noexcept { return in.isOpen(); }

    bool offerModule (std::string& error);
    void withdrawModule();
    bool isModuleOffered() const noexcept { return module.isOpen(); }

    void appendPollFds (std::vector<pollfd>& fds) const;

    /** The MIDI messages the clients of out/ sent; what clients of in/ send is dropped. */
    std::vector<std::vector<uint8_t>> serviceMidi (const std::vector<pollfd>& fds);

    /** The packets clients of the module endpoint sent. */
    std::vector<BluetoothModulePort::Packet> serviceModule (const std::vector<pollfd>& fds);

    /** Sends one MIDI message to every client of in/. */
    void send (const uint8_t* data, size_t length) { in.sendToAll (data, length); }

    void replyModule (int client, const uint8_t* data, size_t length) { module.sendTo (client, data, length); }

private:
    bool makeFolders (std::string& error) const;
    std::string temporaryPath (const char* what) const;

    std::string folder;
    std::string portName;
    TcpEndpoint in;
    TcpEndpoint out;
    TcpEndpoint module;
};
} // namespace emulator
