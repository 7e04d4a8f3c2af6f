#pragma once

#include "protocol/SysexFramer.h"
#include "tools/emulator/MidiEndpoint.h"
#include "tools/emulator/UsbGadget.h"

namespace emulator
{
/** The amplifier as a real USB-MIDI device: a USB gadget on one of the machine's device
    controllers, which the machine's own USB host side enumerates with its USB-MIDI driver
    (on Linux the port "<product> MIDI 1" of a card named after the product).

    Plugging binds the gadget and returns once the host side has made its sound card (where the
    host side is in this machine), so a client never looks for a port that is still coming;
    unplugging closes the gadget's raw MIDI device and unbinds, so the host removes the card.
    The bytes travel as a byte stream, which the USB-MIDI function cuts into event packets of
    three bytes: received bytes are joined into messages again here. Nothing waits for a host
    that does not read: what it does not take waits in a bounded queue, and past the bound is
    dropped, said once per run of refusals.
*/
class UsbGadgetPort final : public MidiEndpoint
{
public:
    /** Bytes kept for a host that reads slower than the amplifier sends. */
    static constexpr size_t maxQueuedBytes = 64 * 1024;

    /** How long plugging waits for the host side to enumerate the device. */
    static constexpr int enumerationTimeoutMs = 15000;

    explicit UsbGadgetPort (UsbIdentity identity);
    ~UsbGadgetPort() override;

    UsbGadgetPort (const UsbGadgetPort&) = delete;
    UsbGadgetPort& operator= (const UsbGadgetPort&) = delete;

    bool plug (std::string& error) override;
    void unplug() override;
    bool isPlugged() const noexcept override { return rawMidi >= 0; }
    void presentInUpdateMode (bool inUpdateMode) override { updateMode = inUpdateMode; }
    void appendPollFds (std::vector<pollfd>& fds) const override;
    std::vector<std::vector<uint8_t>> serviceReady (const std::vector<pollfd>& fds) override;
    void send (const uint8_t* data, int length) override;
    bool sendSysexPart (const uint8_t* data, int length) override;
    std::string whereabouts() const override;

private:
    bool openRawMidi (std::string& error);
    bool waitForHost (std::string& error);
    bool queue (const uint8_t* data, size_t length);
    void flush();

    UsbGadget gadget;
    bool updateMode = false;
    int rawMidi = -1;
    UsbGadget::HostSide host;
    protocol::SysexFramer framer { protocol::SysexFramer::receivePathRules() };
    std::vector<uint8_t> queued; ///< bytes the gadget has not taken yet, in order
    bool refusalReported = false;
};
} // namespace emulator
