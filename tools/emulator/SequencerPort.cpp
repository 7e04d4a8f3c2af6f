#include "tools/emulator/SequencerPort.h"

#include "protocol/Definitions.h"

#include <algorithm>
#include <cstdio>

namespace emulator
{
namespace
{
    constexpr uint8_t sysexStart = protocol::sysex::start;
    constexpr uint8_t sysexEnd = protocol::sysex::end;

    /** Longest short message the codec turns into one event or back (status + two data bytes,
        with room to spare). */
    constexpr size_t codecBufferSize = 16;
} // namespace

SequencerPort::SequencerPort (std::string portName, int sysexEventBytes, bool keepClientWhenUnplugged)
    : name (std::move (portName)), eventBytes (std::max (0, sysexEventBytes)), keepClient (keepClientWhenUnplugged)
{
}

SequencerPort::~SequencerPort()
{
    unplug();
    closeClient();

    if (placeholder != nullptr)
        snd_seq_close (placeholder);
}

bool SequencerPort::plug (std::string& error)
{
    if (isPlugged())
        return true;

    auto fail = [&] (const char* what, int code)
    {
        error = std::string ("ALSA sequencer: ") + what + ": " + snd_strerror (code);
        unplug();
        closeClient();
        return false;
    };

    if (sequencer == nullptr)
    {
        if (const auto result = snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK); result < 0)
        {
            sequencer = nullptr;
            return fail ("cannot open the sequencer (is snd-seq loaded?)", result);
        }

        if (const auto result = snd_seq_set_client_name (sequencer, name.c_str()); result < 0)
            return fail ("cannot name the client", result);

        if (const auto result = snd_midi_event_new (codecBufferSize, &codec); result < 0)
        {
            codec = nullptr;
            return fail ("cannot make an event codec", result);
        }

        snd_midi_event_no_status (codec, 1); // every short message carries its own status byte

        const auto count = snd_seq_poll_descriptors_count (sequencer, POLLIN);
        descriptors.assign (static_cast<size_t> (std::max (0, count)), pollfd {});
        snd_seq_poll_descriptors (sequencer, descriptors.data(), static_cast<unsigned int> (descriptors.size()), POLLIN);
        client = snd_seq_client_id (sequencer);

        // The new client has its own number now; the old one may be handed out again.
        if (placeholder != nullptr)
            snd_seq_close (placeholder);

        placeholder = nullptr;
    }

    // Duplex, subscribable both ways, and a hardware port as a USB-MIDI device is. A client
    // kept over an unplug gets its lowest free port number again: the same address.
    port = snd_seq_create_simple_port (sequencer, name.c_str(),
                                       SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                           | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                           | SND_SEQ_PORT_CAP_DUPLEX,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE
                                           | SND_SEQ_PORT_TYPE_PORT);

    if (port < 0)
        return fail ("cannot create the port", port);

    pendingSysex.clear();
    inSysex = false;
    return true;
}

void SequencerPort::unplug()
{
    // Deleting the port removes every subscription to it and takes it out of the port lists.
    if (sequencer != nullptr && port >= 0)
        snd_seq_delete_simple_port (sequencer, port);

    port = -1;
    pendingSysex.clear();
    inSysex = false;

    if (! keepClient)
        closeClient();
}

void SequencerPort::closeClient()
{
    if (codec != nullptr)
        snd_midi_event_free (codec);

    if (sequencer != nullptr)
    {
        snd_seq_close (sequencer);

        // Opened right after, the placeholder takes the number just freed (the lowest free one).
        if (placeholder == nullptr && snd_seq_open (&placeholder, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
            placeholder = nullptr;

        if (placeholder != nullptr)
            snd_seq_set_client_name (placeholder, (name + " (unplugged)").c_str());
    }

    codec = nullptr;
    sequencer = nullptr;
    client = -1;
    descriptors.clear();
}

void SequencerPort::appendPollFds (std::vector<pollfd>& fds) const
{
    fds.insert (fds.end(), descriptors.begin(), descriptors.end());
}

std::vector<std::vector<uint8_t>> SequencerPort::serviceReady (const std::vector<pollfd>& fds)
{
    std::vector<std::vector<uint8_t>> messages;

    if (! isPlugged())
        return messages;

    const auto ready = std::any_of (fds.begin(), fds.end(), [this] (const pollfd& entry)
    {
        return entry.revents != 0
            && std::any_of (descriptors.begin(), descriptors.end(), [&entry] (const pollfd& own) { return own.fd == entry.fd; });
    });

    if (! ready)
        return messages;

    // Take every event that is waiting, so a burst is handled in one pass.
    for (;;)
    {
        snd_seq_event_t* event = nullptr;
        const auto result = snd_seq_event_input (sequencer, &event);

        if (result == -ENOSPC)
            continue; // the input queue overflowed: what was lost is lost, read on

        if (result < 0 || event == nullptr)
            break; // -EAGAIN: nothing more for now

        takeEvent (*event, messages);
    }

    return messages;
}

void SequencerPort::takeEvent (const snd_seq_event_t& event, std::vector<std::vector<uint8_t>>& messages)
{
    if (event.type == SND_SEQ_EVENT_SYSEX)
    {
        takeSysexBytes (static_cast<const uint8_t*> (event.data.ext.ptr), event.data.ext.len, messages);
        return;
    }

    // Short messages (notes and the like) come as one event each; the sequencer's own events
    // (subscriptions, clients coming and going) have no MIDI bytes and are left out.
    uint8_t bytes[codecBufferSize];
    const auto length = snd_midi_event_decode (codec, bytes, sizeof (bytes), &event);
    snd_midi_event_reset_decode (codec);

    if (length > 0)
        messages.emplace_back (bytes, bytes + length);
}

void SequencerPort::takeSysexBytes (const uint8_t* data, size_t length, std::vector<std::vector<uint8_t>>& messages)
{
    for (size_t i = 0; data != nullptr && i < length; ++i)
    {
        const auto byte = data[i];

        if (byte == sysexStart)
        {
            pendingSysex.assign (1, byte); // a new message; an unfinished one before it is lost
            inSysex = true;
            continue;
        }

        if (! inSysex)
            continue; // bytes of no message

        if (pendingSysex.size() >= maxMessageSize)
        {
            pendingSysex.clear(); // too long to be anything the amplifier understands
            inSysex = false;
            continue;
        }

        pendingSysex.push_back (byte);

        if (byte == sysexEnd)
        {
            messages.push_back (std::move (pendingSysex));
            pendingSysex.clear();
            inSysex = false;
        }
    }
}

void SequencerPort::send (const uint8_t* data, int length)
{
    if (! isPlugged() || data == nullptr || length <= 0)
        return;

    if (data[0] == sysexStart)
    {
        sendSysexEvents (data, length);
        return;
    }

    snd_seq_event_t event;

    // Anything else goes through the codec; bytes that make no MIDI message are dropped.
    snd_midi_event_reset_encode (codec);

    for (int offset = 0; offset < length;)
    {
        snd_seq_ev_clear (&event);
        const auto used = snd_midi_event_encode (codec, data + offset, length - offset, &event);

        if (used <= 0)
            break;

        offset += static_cast<int> (used);

        if (event.type != SND_SEQ_EVENT_NONE)
            sendEvent (event);
    }
}

bool SequencerPort::sendSysexPart (const uint8_t* data, int length)
{
    return ! isPlugged() || data == nullptr || length <= 0 || sendSysexEvents (data, length);
}

bool SequencerPort::sendSysexEvents (const uint8_t* data, int length)
{
    // Cut into pieces of at most eventBytes bytes, each its own event, as the USB-MIDI driver
    // delivers a long message.
    const auto piece = eventBytes > 0 ? eventBytes : length;
    snd_seq_event_t event;
    bool taken = true;

    for (int offset = 0; offset < length; offset += piece)
    {
        snd_seq_ev_clear (&event);
        snd_seq_ev_set_sysex (&event, static_cast<unsigned int> (std::min (piece, length - offset)), const_cast<uint8_t*> (data + offset));
        taken = sendEvent (event) && taken;
    }

    return taken;
}

bool SequencerPort::sendEvent (snd_seq_event_t& event)
{
    snd_seq_ev_set_source (&event, static_cast<unsigned char> (port));
    snd_seq_ev_set_subs (&event);
    snd_seq_ev_set_direct (&event);

    // Direct delivery to every subscriber, as the kernel's USB-MIDI driver delivers. A receiver
    // whose input pool is full is not waited for: the kernel marks its queue overflowed and
    // drops everything queued there at its next read, whatever the sender does. Say so, since
    // the receiver will miss messages.
    // Said once per run of refusals, so an endless stream to a receiver that stopped reading
    // does not flood the log.
    const auto result = snd_seq_event_output_direct (sequencer, &event);

    if (result < 0 && ! refusalReported)
        std::fprintf (stderr, "orvik-go-emulator: a receiver did not take an event (%s); its queue overflowed\n",
                      snd_strerror (result));

    refusalReported = result < 0;
    return result >= 0;
}

std::string SequencerPort::whereabouts() const
{
    if (! isPlugged())
        return {};

    return "alsa client " + std::to_string (client) + ":" + std::to_string (port) + " \"" + name + "\"";
}
} // namespace emulator
