/*
 * Bundles three TCP endpoints below one folder: a pair for MIDI that opens and closes together,
 * and one for the module that comes and goes independently. Messages to the amplifier arrive
 * through out and its replies leave through in, as the names are seen from the client's side. An
 * empty folder makes plug and offerModule succeed without opening anything, and closed endpoints
 * ignore the remaining calls.
 */
#include "tools/emulator/TcpPorts.h"

#include "tools/emulator/PortServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace emulator
{
TcpPorts::TcpPorts (std::string tcpFolder, std::string name)
    : folder (std::move (tcpFolder)), portName (std::move (name)),
      in (PortServer::maxClientsPerSocket, PortServer::maxPacketSize),
      out (PortServer::maxClientsPerSocket, PortServer::maxPacketSize),
      module (BluetoothModulePort::maxClients, BluetoothModulePort::maxPacketSize)
{
}

bool TcpPorts::makeFolders (std::string& error) const
{
    // The parent comes first because mkdir creates a single level only.
    for (const auto& path : { folder, folder + "/in", folder + "/out", folder + "/bt" })
    {
        struct stat info {};

        // EEXIST is accepted here but also comes back for a plain file of that name, which is why
        // the stat below checks the type.
        if (::mkdir (path.c_str(), 0755) != 0 && errno != EEXIST)
        {
            error = "cannot create folder " + path + ": " + std::strerror (errno);
            return false;
        }

        if (::stat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
        {
            error = path + " is not a folder";
            return false;
        }
    }

    return true;
}

// The process number keeps emulators sharing a folder apart, and the last part keeps the endpoints
// apart: process 42 with "in" gives ".emulator-42-tcp-in".
std::string TcpPorts::temporaryPath (const char* what) const
{
    // Outside in/, out/ and bt/, so no port list ever shows it.
    return folder + "/.emulator-" + std::to_string (::getpid()) + "-tcp-" + what;
}

bool TcpPorts::plug (std::string& error)
{
    if (! enabled() || isPlugged())
        return true;

    if (! makeFolders (error) || ! out.open (folder + "/out/" + portName, temporaryPath ("out"), error))
        return false;

    if (! in.open (folder + "/in/" + portName, temporaryPath ("in"), error))
    {
        // isPlugged() looks at in alone, so out must not stay open when in fails; a later plug
        // then starts from both closed.
        out.close();
        return false;
    }

    return true;
}

// Leaves the module endpoint as it is; withdrawModule closes that one.
void TcpPorts::unplug()
{
    in.close();
    out.close();
}

bool TcpPorts::offerModule (std::string& error)
{
    if (! enabled() || isModuleOffered())
        return true;

    return makeFolders (error) && module.open (folder + "/bt/" + portName, temporaryPath ("bt"), error);
}

void TcpPorts::withdrawModule()
{
    module.close();
}

void TcpPorts::appendPollFds (std::vector<pollfd>& fds) const
{
    in.appendPollFds (fds);
    out.appendPollFds (fds);
    module.appendPollFds (fds);
}

std::vector<std::vector<uint8_t>> TcpPorts::serviceMidi (const std::vector<pollfd>& fds)
{
    in.service (fds); // listeners only; accepts them and notices when they leave

    std::vector<std::vector<uint8_t>> messages;

    // The sender's descriptor is left out, because MIDI replies go to every client of in/ and not
    // to the one that asked.
    for (auto& packet : out.service (fds))
        messages.push_back (std::move (packet.second));

    return messages;
}

std::vector<BluetoothModulePort::Packet> TcpPorts::serviceModule (const std::vector<pollfd>& fds)
{
    std::vector<BluetoothModulePort::Packet> packets;

    // Here the descriptor is kept, since replyModule needs it to answer the client that sent the
    // packet.
    for (auto& packet : module.service (fds))
        packets.push_back ({ packet.first, std::move (packet.second) });

    return packets;
}
} // namespace emulator
