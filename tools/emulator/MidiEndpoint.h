#pragma once

#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace emulator
{
struct EmulatorOptions;

/** Where the amplifier meets the computer: the MIDI port pair it offers while plugged in.

    The event loop polls the descriptors it appends, hands every message it returns to the
    amplifier model and sends the model's replies through it. Plugging makes the ports appear
    to the computer, unplugging makes them vanish together with every connection.
*/
class MidiEndpoint
{
public:
    virtual ~MidiEndpoint() = default;

    /** Makes the ports appear; true when they are offered. On failure sets error and stays unplugged. */
    virtual bool plug (std::string& error) = 0;

    /** Makes the ports vanish; nothing happens when unplugged. */
    virtual void unplug() = 0;

    virtual bool isPlugged() const noexcept = 0;

    /** Whether the next plug is the bootloader's, in update mode: a USB amplifier may then
        enumerate with another product ID. Other endpoints look the same either way. */
    virtual void presentInUpdateMode (bool) {}

    /** Appends the descriptors to watch; call serviceReady with the same entries after poll(). */
    virtual void appendPollFds (std::vector<pollfd>& fds) const = 0;

    /** Takes what became ready and returns the complete messages received, in order. */
    virtual std::vector<std::vector<uint8_t>> serviceReady (const std::vector<pollfd>& fds) = 0;

    /** Sends one complete message to whoever listens; never blocks on a slow listener. */
    virtual void send (const uint8_t* data, int length) = 0;

    /** Sends bytes that begin or continue a SysEx message that may never end (--endless-sysex):
        they go out as they are, whatever their first byte. Returns false when a listener could
        not take them all (its queue was full). */
    virtual bool sendSysexPart (const uint8_t* data, int length)
    {
        send (data, length);
        return true;
    }

    /** A line for the trace after plugging that says where the ports are; empty when there is
        nothing more to say than the folder the emulator was started with. */
    virtual std::string whereabouts() const { return {}; }
};

/** The endpoint the options ask for: virtual MIDI ports in the folder, the system's MIDI (the
    ALSA sequencer) with --alsa, or a USB-MIDI gadget with --usb. */
std::unique_ptr<MidiEndpoint> makeMidiEndpoint (const EmulatorOptions& options);
} // namespace emulator
