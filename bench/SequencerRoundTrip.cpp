/*
 * Provides both ends of a SysEx exchange over the ALSA sequencer: a peer process that answers and
 * a client that asks and waits. The client's constructor looks the peer's port up by name, then
 * opens its own port and subscribes the two ports to each other in both directions. Its run() then
 * sends a request and blocks until a reply ends, so one request is outstanding at a time. Both
 * ends recognise the end of a message by a SysEx event whose last byte is F7, and both send
 * through sendSysex(), which addresses subscribers, so nothing arrives before the subscriptions
 * exist.
 */
#include "SequencerRoundTrip.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include <poll.h>

namespace bench
{
namespace
{
    // Written by the signal handler and read by the peer's loop; volatile sig_atomic_t is the type
    // the language lets a handler store to.
    volatile std::sig_atomic_t stopRequested = 0;
    void requestStop (int) { stopRequested = 1; }

    // F0, the 13 letters, five data bytes and F7 make 20. The closing F7 is what waitForSysexEnd()
    // looks for.
    constexpr std::array<uint8_t, 20> fixedReply { 0xF0, 'R', 'e', 't', 'W', 'r', 'i', 't', 'e', 'F',
                                                   'l', 'a', 's', 'h', 0, 0, 0, 0, 1, 0xF7 };

    /** A WriteFlash-sized request: F0, 308 data bytes, F7. */
    std::array<uint8_t, 310> makeRequest()
    {
        std::array<uint8_t, 310> request {};
        request.front() = 0xF0;
        request.back() = 0xF7;

        // Data bytes inside a SysEx message must stay below 0x80, so the index is masked: 127
        // stays 127, 128 wraps to 0 and the last one, 308, becomes 52.
        for (size_t i = 1; i + 1 < request.size(); ++i)
            request[i] = static_cast<uint8_t> (i & 0x7F);

        return request;
    }

    // Returns a handle the caller must close, with port set, or null when the client or its port
    // could not be made.
    snd_seq_t* openClient (const std::string& name, int& port)
    {
        snd_seq_t* sequencer = nullptr;

        // Non-blocking: waits are poll()'s, so an empty input never blocks a read.
        if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
            return nullptr;

        snd_seq_set_client_name (sequencer, name.c_str());
        port = snd_seq_create_simple_port (sequencer, name.c_str(),
                                           SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE
                                               | SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_DUPLEX,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);

        // The handle is closed here because the caller gets only null and could not release it.
        if (port < 0)
        {
            snd_seq_close (sequencer);
            return nullptr;
        }

        return sequencer;
    }

    void sendSysex (snd_seq_t* sequencer, int port, const uint8_t* data, unsigned int length)
    {
        snd_seq_event_t event;
        snd_seq_ev_clear (&event);
        // The event only points at data, so the bytes must stay valid until the output call
        // returns. The cast is there because ALSA takes a non-const pointer.
        snd_seq_ev_set_sysex (&event, length, const_cast<uint8_t*> (data));
        snd_seq_ev_set_source (&event, static_cast<unsigned char> (port));
        // Subscribers are the destination, so neither end names the other's address when sending.
        snd_seq_ev_set_subs (&event);
        // Direct delivery bypasses the sequencer's queues, and output_direct below skips the
        // library's output buffer, so no drain call is needed.
        snd_seq_ev_set_direct (&event);
        snd_seq_event_output_direct (sequencer, &event);
    }

    /** Waits up to timeoutMs for a SysEx event whose last byte is F7. */
    bool waitForSysexEnd (snd_seq_t* sequencer, int timeoutMs)
    {
        std::array<pollfd, 4> fds {};
        const auto count = snd_seq_poll_descriptors (sequencer, fds.data(), static_cast<unsigned int> (fds.size()), POLLIN);

        for (;;)
        {
            // Pending events are drained before each poll(): those already fetched into the
            // library's buffer no longer make the descriptor readable, so polling first could
            // sleep on a reply that is already here.
            while (snd_seq_event_input_pending (sequencer, 1) > 0)
            {
                snd_seq_event_t* event = nullptr;

                if (snd_seq_event_input (sequencer, &event) < 0 || event == nullptr)
                    break;

                // ALSA may split a long SysEx over several events. Only the piece ending in F7
                // counts, and earlier pieces are read and dropped.
                if (event->type == SND_SEQ_EVENT_SYSEX && event->data.ext.len > 0
                    && static_cast<const uint8_t*> (event->data.ext.ptr)[event->data.ext.len - 1] == 0xF7)
                    return true;
            }

            // Zero is a time-out and a negative value an error; both end the wait. The time-out
            // starts afresh on each pass, so it limits the silence between events.
            if (::poll (fds.data(), static_cast<nfds_t> (count), timeoutMs) <= 0)
                return false;
        }
    }
} // namespace

// Leaves client and port untouched when nothing matches. The first port with the name wins.
bool findSequencerPort (const std::string& name, int& client, int& port, int timeoutMs)
{
    snd_seq_t* sequencer = nullptr;

    if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
        return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    bool found = false;

    while (! found)
    {
        snd_seq_client_info_t* clientInfo = nullptr;
        snd_seq_port_info_t* portInfo = nullptr;
        snd_seq_client_info_alloca (&clientInfo);
        snd_seq_port_info_alloca (&portInfo);
        // Starting from -1 makes the query return the first client; the port query below restarts
        // the same way for each client.
        snd_seq_client_info_set_client (clientInfo, -1);

        while (! found && snd_seq_query_next_client (sequencer, clientInfo) >= 0)
        {
            snd_seq_port_info_set_client (portInfo, snd_seq_client_info_get_client (clientInfo));
            snd_seq_port_info_set_port (portInfo, -1);

            while (! found && snd_seq_query_next_port (sequencer, portInfo) >= 0)
            {
                if (name == snd_seq_port_info_get_name (portInfo))
                {
                    client = snd_seq_port_info_get_client (portInfo);
                    port = snd_seq_port_info_get_port (portInfo);
                    found = true;
                }
            }
        }

        // The deadline is checked after a complete pass, so the list is searched at least once
        // even with a timeoutMs of 0.
        if (found || std::chrono::steady_clock::now() > deadline)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    snd_seq_close (sequencer);
    return found;
}

//==============================================================================
SequencerBarePeer::SequencerBarePeer (std::string portName, int latency) : name (std::move (portName)), latencyMs (latency) {}

// Handlers are installed before the port appears, so a signal sent once the peer can be found ends
// the loop and lets the client close normally.
int SequencerBarePeer::run()
{
    struct sigaction action {};
    action.sa_handler = requestStop;
    ::sigaction (SIGTERM, &action, nullptr);
    ::sigaction (SIGINT, &action, nullptr);

    int port = -1;
    auto* sequencer = openClient (name, port);

    if (sequencer == nullptr)
    {
        std::fprintf (stderr, "sequencer peer: cannot open an ALSA sequencer client (is snd-seq loaded?)\n");
        return 1;
    }

    std::array<pollfd, 4> fds {};
    const auto count = snd_seq_poll_descriptors (sequencer, fds.data(), static_cast<unsigned int> (fds.size()), POLLIN);

    while (stopRequested == 0)
    {
        // The 200 ms limit bounds how long a stop request can go unnoticed if its signal lands
        // between the loop's test and poll(). A time-out or an interrupted wait simply returns to
        // that test.
        if (::poll (fds.data(), static_cast<nfds_t> (count), 200) <= 0)
            continue;

        while (snd_seq_event_input_pending (sequencer, 1) > 0)
        {
            snd_seq_event_t* event = nullptr;

            if (snd_seq_event_input (sequencer, &event) < 0 || event == nullptr)
                break;

            // Answer at the end of each SysEx message, however it was cut into events.
            if (event->type != SND_SEQ_EVENT_SYSEX || event->data.ext.len == 0
                || static_cast<const uint8_t*> (event->data.ext.ptr)[event->data.ext.len - 1] != 0xF7)
                continue;

            // The delay runs on the only loop, so requests arriving meanwhile wait their turn and
            // each gets its own full delay.
            if (latencyMs > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (latencyMs));

            sendSysex (sequencer, port, fixedReply.data(), static_cast<unsigned int> (fixedReply.size()));
        }
    }

    snd_seq_close (sequencer);
    return 0;
}

//==============================================================================
SequencerRoundTripClient::SequencerRoundTripClient (const std::string& peerName)
{
    int peerClient = -1, peerPort = -1;

    // Allows a peer started just before up to 10 s to appear. Returning early leaves connected
    // false.
    if (! findSequencerPort (peerName, peerClient, peerPort, 10000))
        return;

    sequencer = openClient ("Round Trip Client", port);

    if (sequencer == nullptr)
        return;

    // The first subscription carries requests to the peer, the second carries its replies back; a
    // round trip needs both.
    connected = snd_seq_connect_to (sequencer, port, peerClient, peerPort) >= 0
             && snd_seq_connect_from (sequencer, port, peerClient, peerPort) >= 0;
}

SequencerRoundTripClient::~SequencerRoundTripClient()
{
    if (sequencer != nullptr)
        snd_seq_close (sequencer);
}

// Call only when isConnected() is true, as the handle may be null otherwise. Stops at the first
// round whose reply does not come; zero rounds succeed at once.
bool SequencerRoundTripClient::run (int rounds)
{
    static const auto request = makeRequest();

    for (int i = 0; i < rounds; ++i)
    {
        sendSysex (sequencer, port, request.data(), static_cast<unsigned int> (request.size()));

        if (! waitForSysexEnd (sequencer, 3000))
            return false;
    }

    return true;
}
} // namespace bench
