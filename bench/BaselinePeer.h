#pragma once

#include <cstdint>
#include <string>

namespace bench
{
/** The bare peer of the baseline: a device on virtual MIDI ports that does nothing but answer.

    It offers <folder>/in/<name> and <folder>/out/<name> like the virtual amplifier, answers
    the identify probe with an identify reply (so the updater's discovery finds it too) and
    every other packet with one 20-byte "RetWriteFlash" accepting the chunk (its offset echoed), after
    latencyMs. Each answer goes to every connection on in/. Runs until SIGTERM or SIGINT.
*/
class BaselinePeer
{
public:
    /** The answer: F0 "RetWriteFlash", the packet's bytes 11-14 (a chunk's offset groups), status 1, F7. */
    static constexpr int replySize = 20;

    BaselinePeer (std::string folder, std::string name, int latencyMs);

    /** Offers the ports and serves them; returns the process exit status. */
    int run();

private:
    std::string folder, name;
    int latencyMs;
};

/** The baseline client: a minimal loop on raw sockets, no threads, queues or parsing. */
class RawRoundTripClient
{
public:
    /** Connects to <folder>/in/<name> and <folder>/out/<name>. */
    RawRoundTripClient (const std::string& folder, const std::string& name);
    ~RawRoundTripClient();

    RawRoundTripClient (const RawRoundTripClient&) = delete;
    RawRoundTripClient& operator= (const RawRoundTripClient&) = delete;

    bool isConnected() const noexcept { return inputFd >= 0 && outputFd >= 0; }

    /** Sends a 310-byte packet and waits for the reply, rounds times.
        False when a send fails or a reply does not come within 3 s. */
    bool run (int rounds);

private:
    int inputFd = -1, outputFd = -1;
};
} // namespace bench
