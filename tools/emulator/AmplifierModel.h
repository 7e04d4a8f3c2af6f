#pragma once

#include "tools/emulator/BootloaderReplies.h"
#include "tools/emulator/EmulatedFlash.h"
#include "tools/emulator/EmulatorOptions.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace emulator
{
/** What the amplifier does in answer to one incoming message. */
struct Reaction
{
    /** What happens to the USB connection after the packets are sent. */
    enum class Plug
    {
        stay,          ///< nothing
        reenumerate,   ///< vanish for about a second and come back, as after a mode switch
        unplugForGood  ///< vanish and stay away
    };

    std::vector<Bytes> packets;  ///< to send in this order: noise first, then the reply
    bool hasReply = false;       ///< true when packets end with a reply (the latency applies)
    Plug plug = Plug::stay;
    bool updateCompleted = false; ///< a new image was completed: save the flash now
    bool startChatter = false;    ///< send chatterMessage() again and again until the next message
    bool startEndlessSysex = false; ///< send an F0 and then data bytes without end (--endless-sysex)
    std::string trace;            ///< a note for the trace (why an image was not started), if any
};

/** The amplifier's behaviour: its bootloader, its numbered requests and its injected faults.
    It only reacts to messages; sockets, timing and tracing live elsewhere.
*/
class AmplifierModel
{
public:
    explicit AmplifierModel (const EmulatorOptions& options);

    /** Reacts to one complete MIDI message. Any bytes are safe, including garbage. */
    Reaction handleMessage (const uint8_t* message, int length);

    /** The firmware status: a protocol::FwStatus value, or whatever other value was set. */
    uint8_t status() const noexcept { return status_; }
    const std::array<uint8_t, 4>& fwVersion() const noexcept { return info.fwVersion; }
    const EmulatedFlash& flash() const noexcept { return flash_; }
    const std::string& btVersion() const noexcept { return info.btVersion; }

    /** The Bluetooth module was flashed with version and restarted: the information record
        shows the new version and the amplifier is back in normal mode. */
    void bluetoothModuleRestarted (const std::string& version);

    /** One of the messages sent over and over by --chatter-at-chunk: a "RetFwStatus". */
    Bytes chatterMessage() const { return bootloaderwire::retFwStatus (status_); }

    /** The Bluetooth module was flashed but not restarted: only the version changes. */
    void bluetoothModuleFlashed (const std::string& version) { info.btVersion = version; }

private:
    Reaction handleBootloaderCommand (const uint8_t* message, int length, bool& recognised);
    Reaction handleNumberedFrame (const uint8_t* message, int length);
    Reaction handleWriteFlash (const WriteFlashRequest& request);
    void setStatus (uint8_t value, Reaction& reaction);

    /** Adds noise (when asked for) and the reply, unless a --drop-reply fault swallows it. */
    void addReply (Reaction& reaction, ReplyKind kind, uint8_t slot, Bytes reply);
    void addReply (Reaction& reaction, uint8_t slot, Bytes reply, bool isFwStatus);
    Bytes numberedAnswer (uint8_t index, uint8_t kind, uint8_t command, const uint8_t* payload, int length) const;

    const EmulatorOptions options;
    FaultOptions faults;            ///< a copy: the once-only faults are used up
    std::set<int> refusedOnce;      ///< chunks already refused by --refuse-chunk
    std::map<int, int> refusals;    ///< attempts refused so far by --refuse-chunk-twice

    uint8_t status_;
    FwInfoValues info;
    EmulatedFlash flash_;
    uint32_t nextOffset = 0;        ///< where the next chunk of the image must go
    bool imagePending = false;      ///< the flash was rewritten and its image not yet started
};
} // namespace emulator
