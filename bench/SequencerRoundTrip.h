#pragma once

#include <alsa/asoundlib.h>

#include <string>

namespace bench
{
/** Finds the sequencer port called name; true with its client and port numbers. Waits up to
    timeoutMs for it to appear (a freshly started peer). */
bool findSequencerPort (const std::string& name, int& client, int& port, int timeoutMs);

/** The bare peer of the sequencer baseline: an ALSA client with one duplex port that answers
    every SysEx message with the fixed 20-byte "RetWriteFlash" of the socket baseline, after
    latencyMs, to every subscriber. Nothing else. Runs until SIGTERM or SIGINT. */
class SequencerBarePeer
{
public:
    SequencerBarePeer (std::string name, int latencyMs);

    /** Offers the port and serves it; returns the process exit status. */
    int run();

private:
    std::string name;
    int latencyMs;
};

/** The sequencer baseline client: a plain ALSA client connected both ways to the peer's port,
    sending one 310-byte SysEx event and blocking until the reply comes. No threads or queues. */
class SequencerRoundTripClient
{
public:
    explicit SequencerRoundTripClient (const std::string& peerName);
    ~SequencerRoundTripClient();

    SequencerRoundTripClient (const SequencerRoundTripClient&) = delete;
    SequencerRoundTripClient& operator= (const SequencerRoundTripClient&) = delete;

    bool isConnected() const noexcept { return connected; }

    /** rounds round trips; false when a send fails or a reply does not come within 3 s. */
    bool run (int rounds);

private:
    snd_seq_t* sequencer = nullptr;
    int port = -1;
    bool connected = false;
};
} // namespace bench
