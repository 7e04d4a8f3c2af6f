#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** The folders of the TCP variant of the virtual MIDI ports (docs/virtual-midi.md).

    Where the Unix variant keeps a socket, the TCP variant keeps a small regular file with the
    same name whose whole text is "127.0.0.1:<port>" and a line feed: the address the port
    listens on. Only 127.0.0.1 is accepted, so a port entry can never send the updater's
    traffic off the machine. Paths and names are UTF-8 on every platform.
*/
namespace device
{
/** The port of an address text, "127.0.0.1:<port>" with an optional line end; empty when the
    text is anything else. */
std::optional<uint16_t> parseAddress (const std::string& text);

/** The address text for port, as a device writes it into its entry. */
std::string formatAddress (uint16_t port);

/** The port named by the entry file at path; empty when it is missing or malformed. */
std::optional<uint16_t> readAddressFile (const std::string& path);

/** One entry of a port folder. */
struct Entry
{
    std::string name;
    uint16_t port;
};

/** The valid address files of folder, sorted ascending by name (byte order). Entries that
    are not regular files or hold no valid address are left out. */
std::vector<Entry> listEntries (const std::string& folder);

/** True when the virtual ports in use are the TCP variant: always on Windows, where there are
    no Unix packet sockets, and elsewhere when ORVIK_VIRTUAL_MIDI_TRANSPORT is "tcp". */
bool tcpVariantInUse();

/** An environment variable as UTF-8 text; empty when unset. */
std::string environmentVariable (const char* name);
} // namespace device
