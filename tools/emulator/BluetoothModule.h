#pragma once

#include "tools/emulator/BootloaderReplies.h"
#include "tools/emulator/FaultOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace emulator
{
/** What the Bluetooth module does in answer to one packet of the download protocol. */
struct ModuleReaction
{
    Bytes reply;                 ///< empty: no answer (unknown packet, or the module went silent)
    std::string trace;           ///< a line for the trace, empty for none
    bool flashed = false;        ///< a download completed and checked out: newVersion is installed
    bool restart = false;        ///< the module restarts now (its endpoint goes away)
    std::string newVersion;
};

/** The amplifier's Bluetooth module while it waits for a firmware download: it takes the
    payload in order, checks its length and CRC-32 and reports the result, with the faults of
    FaultOptions. Protocol and codes: docs/bluetooth-firmware.md. No I/O.
*/
class BluetoothModule
{
public:
    explicit BluetoothModule (const FaultOptions& faults);

    /** Reacts to one packet; version is the module's installed firmware version. */
    ModuleReaction handlePacket (const uint8_t* packet, size_t length, const std::string& version);

    /** Forgets a download in progress, as after a restart of the module. */
    void restart();

private:
    FaultOptions faults;
    bool downloading = false;
    bool silent = false;          ///< stopped answering (--bt-stop-at)
    uint32_t expectedLength = 0;
    uint32_t expectedCrc = 0;
    uint8_t flags = 0;
    std::string version;
    std::vector<uint8_t> received;
};
} // namespace emulator
