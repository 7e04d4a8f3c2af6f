/*
 * Serves a minimal device over local packet sockets and provides a client that runs bare round
 * trips against it. One thread does all the peer's work: it polls both listeners and the
 * connections it reads from, turns each packet into one reply and sends that to the connections it
 * writes to. The folders are named from the client's side, so the peer reads what arrives on out/
 * and answers on in/. The client keeps one request under way at a time.
 */
#include "BaselinePeer.h"

#include "platform/LocalSocket.h"
#include "protocol/BootloaderMessages.h"
#include "protocol/CommandFrame.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace bench
{
namespace
{
    // Written by the signal handler, which may do little more than set a flag of this type.
    volatile std::sig_atomic_t stopRequested = 0;

    void requestStop (int) { stopRequested = 1; }

    // Bytes 14 to 17 are filled in for each packet; the zeros stay when a packet is too short to
    // carry them.
    constexpr std::array<uint8_t, BaselinePeer::replySize> fixedReply {
        0xF0, 'R', 'e', 't', 'W', 'r', 'i', 't', 'e', 'F', 'l', 'a', 's', 'h', 0, 0, 0, 0, 1, 0xF7
    };

    bool makeAddress (const std::string& path, sockaddr_un& address)
    {
        address = {};
        address.sun_family = AF_UNIX;

        // Equal length is refused too, because the copy below includes the ending null.
        if (path.size() >= sizeof (address.sun_path))
            return false;

        std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
        return true;
    }

    /** Binds a listening socket under a temporary name and renames it to path. */
    int listenAt (const std::string& folder, const std::string& path)
    {
        const auto temporary = folder + "/.peer-" + std::to_string (::getpid()) + "-" + std::to_string (path.size());
        sockaddr_un address;

        if (! makeAddress (temporary, address))
            return -1;

        const auto fd = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);

        if (fd < 0)
            return -1;

        ::unlink (temporary.c_str());

        // The rename puts the socket at path only once it is listening, so a client that sees a
        // new path can connect at once; it also replaces an old entry there.
        if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (fd, 16) != 0
            || ::rename (temporary.c_str(), path.c_str()) != 0)
        {
            ::close (fd);
            return -1;
        }

        return fd;
    }

    bool isIdentifyProbe (const uint8_t* data, int length)
    {
        // The frame check comes first, so the two bytes are read only in a packet that passed it.
        return protocol::isValidCommandFrame (data, length) && data[protocol::frame::kindOffset] == 0x02
            && data[protocol::frame::commandOffset] == 0x12;
    }

} // namespace

BaselinePeer::BaselinePeer (std::string portFolder, std::string portName, int latency)
    : folder (std::move (portFolder)), name (std::move (portName)), latencyMs (latency)
{
}

int BaselinePeer::run()
{
    struct sigaction action {};
    // No SA_RESTART flag is set: a signal makes poll return with an error, and the loop then sees
    // stopRequested.
    action.sa_handler = requestStop;
    ::sigaction (SIGTERM, &action, nullptr);
    ::sigaction (SIGINT, &action, nullptr);
    ::signal (SIGPIPE, SIG_IGN);

    ::mkdir ((folder + "/in").c_str(), 0700);
    ::mkdir ((folder + "/out").c_str(), 0700);

    const auto inputPath = folder + "/in/" + name;
    const auto outputPath = folder + "/out/" + name;

    // out/ first: a client that finds the input can always send.
    const auto outputListener = listenAt (folder, outputPath);
    const auto inputListener = listenAt (folder, inputPath);

    if (outputListener < 0 || inputListener < 0)
    {
        std::fprintf (stderr, "baseline peer: cannot offer its ports in %s: %s\n", folder.c_str(), std::strerror (errno));
        return 1;
    }

    std::vector<int> inputs, outputs;
    std::vector<uint8_t> packet (65536);
    std::array<uint8_t, 64> identifyReply {};
    const uint8_t identity[] = { 0x4F, 0x47, 0x01, 0x00 };

    std::vector<pollfd> fds;

    while (stopRequested == 0)
    {
        // Rebuilt each round: slots 0 and 1 are the listeners, and the connections to read start
        // at 2. One accepted below joins in the next round. Inputs are not polled; a closed one
        // shows when a send to it fails.
        fds.assign ({ { outputListener, POLLIN, 0 }, { inputListener, POLLIN, 0 } });

        for (auto fd : outputs)
            fds.push_back ({ fd, POLLIN, 0 });

        if (::poll (fds.data(), fds.size(), -1) < 0)
            continue; // a signal: the loop condition decides

        if (fds[0].revents & POLLIN)
            if (const auto fd = ::accept4 (outputListener, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0)
                outputs.push_back (fd);

        if (fds[1].revents & POLLIN)
            if (const auto fd = ::accept4 (inputListener, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0)
                inputs.push_back (fd);

        for (size_t i = 2; i < fds.size(); ++i)
        {
            if (fds[i].revents == 0)
                continue;

            // Takes one packet per connection and round; poll reports the connection again while
            // more are waiting.
            const auto received = ::recv (fds[i].fd, packet.data(), packet.size(), MSG_DONTWAIT);

            if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
            {
                ::close (fds[i].fd);
                // Looked up by descriptor, since earlier erasures shift the positions in outputs
                // while fds keeps this round's.
                outputs.erase (std::find (outputs.begin(), outputs.end(), fds[i].fd));
                continue;
            }

            if (received < 0)
                continue;

            // The answer echoes the chunk's four offset groups, as the amplifier's does, so the
            // updater takes it for the chunk it just sent.
            auto echoed = fixedReply;

            // Bytes 11 to 14 go to 14 to 17; the last one read is at index 14, hence at least 15
            // bytes.
            if (received >= 15)
                std::memcpy (echoed.data() + 14, packet.data() + 11, 4);

            const uint8_t* reply = echoed.data();
            int replyLength = replySize;

            if (isIdentifyProbe (packet.data(), static_cast<int> (received)))
            {
                replyLength = protocol::buildCommandFrame (packet[protocol::frame::indexOffset], 0x03, 0x12, identity,
                                                     static_cast<int> (sizeof (identity)), identifyReply.data());
                reply = identifyReply.data();
            }

            // Sleeps in the only thread, so delays add up: at 5 ms, two waiting packets are
            // answered after about 5 and 10 ms.
            if (latencyMs > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (latencyMs));

            // A full connection just misses the answer, as with the amplifier; one that is gone
            // (the discovery's probe inputs, for example) is dropped so it costs nothing later.
            for (auto it = inputs.begin(); it != inputs.end();)
            {
                if (::send (*it, reply, static_cast<size_t> (replyLength), MSG_NOSIGNAL | MSG_DONTWAIT) < 0
                    && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                {
                    ::close (*it);
                    // erase returns the next connection, so only the other branch steps on.
                    it = inputs.erase (it);
                }
                else
                {
                    ++it;
                }
            }
        }
    }

    ::unlink (inputPath.c_str());
    ::unlink (outputPath.c_str());

    for (auto fd : inputs)
        ::close (fd);

    for (auto fd : outputs)
        ::close (fd);

    ::close (inputListener);
    ::close (outputListener);
    return 0;
}

//==============================================================================
RawRoundTripClient::RawRoundTripClient (const std::string& folder, const std::string& name)
    : inputFd (platform::connectLocalSocket (folder + "/in/" + name)), outputFd (platform::connectLocalSocket (folder + "/out/" + name))
{
    if (inputFd >= 0)
    {
        timeval timeout { 3, 0 };
        ::setsockopt (inputFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
    }
}

RawRoundTripClient::~RawRoundTripClient()
{
    if (inputFd >= 0)
        ::close (inputFd);

    if (outputFd >= 0)
        ::close (outputFd);
}

// Stops at the first failure. The content of a reply is not looked at, so one that is not empty
// completes the round; with 0 rounds a connected client returns true without sending.
bool RawRoundTripClient::run (int rounds)
{
    if (! isConnected())
        return false;

    std::array<uint8_t, protocol::bootloader::writeflash::frameSize> request {};
    request.front() = 0xF0;
    request.back() = 0xF7;
    std::array<uint8_t, 512> reply {};

    for (int round = 0; round < rounds; ++round)
    {
        if (::send (outputFd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t> (request.size()))
            return false;

        // One blocking recv; its 3 s receive time-out (set on connecting) ends a lost reply.
        if (::recv (inputFd, reply.data(), reply.size(), 0) <= 0)
            return false;
    }

    return true;
}
} // namespace bench
