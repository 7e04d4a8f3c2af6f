#pragma once

#include "tools/emulator/MidiEndpoint.h"

#include <alsa/asoundlib.h>

namespace emulator
{
/** The amplifier as the system's MIDI shows it on Linux: an ALSA sequencer client with one
    duplex port, both named after the port name, as the USB-MIDI amplifier appears.

    Plugging opens the client and creates the port; unplugging closes the client, so the port
    list really changes and a later plug comes back as a new client with a new number. With
    keepClientWhenUnplugged only the port goes and comes back, at the same address: a MIDI layer
    that lists the devices once per process (Wine's ALSA driver) finds the amplifier again there,
    as Windows finds a re-enumerated USB device again by its name.
    While unplugged, a client without ports (seen in no port list) keeps the old number taken,
    since the sequencer hands out the lowest free number and would otherwise give it back.
    Replies go to every subscriber of the port; nothing waits for a slow one. A SysEx reply may be cut into events of at most
    sysexEventBytes bytes, as the kernel's USB-MIDI driver hands long messages over in pieces
    (of 256 bytes); pieces received are joined up to their F7 again. Tiny pieces cost a receiver
    two cells of its input pool each (200 cells by default), so a long message in pieces of a few
    bytes can overflow a receiver that does not read fast enough.
*/
class SequencerPort final : public MidiEndpoint
{
public:
    /** Longest SysEx message taken in; a longer one is dropped. */
    static constexpr size_t maxMessageSize = 65536;

    /** sysexEventBytes 0 sends every message in one event. keepClientWhenUnplugged makes an
        unplug remove only the port, so the amplifier comes back at the same client and port
        (--same-client). */
    SequencerPort (std::string portName, int sysexEventBytes, bool keepClientWhenUnplugged = false);
    ~SequencerPort() override;

    SequencerPort (const SequencerPort&) = delete;
    SequencerPort& operator= (const SequencerPort&) = delete;

    bool plug (std::string& error) override;
    void unplug() override;
    bool isPlugged() const noexcept override { return port >= 0; }
    void appendPollFds (std::vector<pollfd>& fds) const override;
    std::vector<std::vector<uint8_t>> serviceReady (const std::vector<pollfd>& fds) override;
    void send (const uint8_t* data, int length) override;
    bool sendSysexPart (const uint8_t* data, int length) override;
    std::string whereabouts() const override;

    /** The client number while plugged (or kept over an unplug), -1 otherwise. */
    int clientId() const noexcept { return client; }

private:
    void takeEvent (const snd_seq_event_t& event, std::vector<std::vector<uint8_t>>& messages);
    void takeSysexBytes (const uint8_t* data, size_t length, std::vector<std::vector<uint8_t>>& messages);
    bool sendEvent (snd_seq_event_t& event);
    bool sendSysexEvents (const uint8_t* data, int length);
    void closeClient();

    std::string name;
    int eventBytes;
    bool keepClient;
    snd_seq_t* sequencer = nullptr;
    snd_seq_t* placeholder = nullptr; ///< holds the last client number while unplugged
    snd_midi_event_t* codec = nullptr;
    int client = -1;
    int port = -1;
    std::vector<pollfd> descriptors;
    std::vector<uint8_t> pendingSysex; ///< a SysEx message whose F7 has not come yet
    bool inSysex = false;
    bool refusalReported = false; ///< a receiver's refusal was said; said again after a taken event
};
} // namespace emulator
