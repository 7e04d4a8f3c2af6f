#include "device/VirtualMidiPorts.h"

#include "platform/LocalSocket.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace device
{
namespace
{
    /** The socket entries of a folder, sorted ascending by name. */
    std::vector<std::string> socketNamesIn (const std::string& directory)
    {
        std::vector<std::string> names;

        if (auto* dir = ::opendir (directory.c_str()))
        {
            while (auto* entry = ::readdir (dir))
            {
                struct stat info {};
                const auto path = directory + "/" + entry->d_name;

                if (::lstat (path.c_str(), &info) == 0 && S_ISSOCK (info.st_mode))
                    names.emplace_back (entry->d_name);
            }

            ::closedir (dir);
        }

        std::sort (names.begin(), names.end());
        return names;
    }

    juce::StringArray toStringArray (const std::vector<std::string>& names)
    {
        juce::StringArray result;

        for (const auto& name : names)
            result.add (juce::String::fromUTF8 (name.c_str()));

        return result;
    }

    /** The path of port number index in directory; empty when there is no such port. */
    std::string portPath (const std::string& directory, int index)
    {
        const auto names = socketNamesIn (directory);

        if (index < 0 || static_cast<size_t> (index) >= names.size())
            return {};

        return directory + "/" + names[static_cast<size_t> (index)];
    }

    /** Connects to the socket at path; -1 when that fails. */
    int connectToPort (const std::string& path)
    {
        return path.empty() ? -1 : platform::connectLocalSocket (path);
    }

    //==============================================================================
    class VirtualMidiInputPort final : public MidiInputPort
    {
    public:
        /** claim, if any, is let go only after the connection is closed. */
        VirtualMidiInputPort (int socketFd, MidiPortCallback* receiver, std::unique_ptr<InputClaim> inputClaim)
            : claim (std::move (inputClaim)), fd (socketFd), callback (receiver), reader ([this] { readPackets(); })
        {
        }

        ~VirtualMidiInputPort() override
        {
            // Wakes the reader out of recv(); it then ends and is joined.
            ::shutdown (fd, SHUT_RDWR);

            if (reader.joinable())
                reader.join();

            ::close (fd);
        }

        void start() override { started = true; }
        void stop() override { started = false; }

    private:
        void readPackets()
        {
            std::vector<uint8_t> packet (VirtualMidiPorts::maxPacketSize);

            for (;;)
            {
                // MSG_TRUNC: the result is the packet's real length, even when it did not fit.
                const auto received = ::recv (fd, packet.data(), packet.size(), MSG_TRUNC);

                if (received < 0 && errno == EINTR)
                    continue;

                if (received < 0)
                    return;

                // A zero-length packet and the end of the connection both read as 0 bytes;
                // only the end leaves the connection hung up.
                if (received == 0)
                {
                    if (connectionEnded() && ! morePacketsQueued())
                        return; // closed by us or the device was unplugged

                    continue;
                }

                // A cut message must never be delivered as if it were whole.
                if (static_cast<size_t> (received) > packet.size())
                {
                    VirtualMidiPorts::truncatedPackets.fetch_add (1);
                    continue;
                }

                if (started)
                    callback->handleIncomingMidiMessage (this, packet.data(), static_cast<int> (received));
            }
        }

        /** True when a packet with bytes still waits (a hung-up peer's last messages). */
        bool morePacketsQueued() const
        {
            uint8_t first = 0;
            return ::recv (fd, &first, 1, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC) > 0;
        }

        bool connectionEnded() const
        {
            pollfd entry { fd, POLLIN | POLLRDHUP, 0 };
            return ::poll (&entry, 1, 0) != 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
        }

        const std::unique_ptr<InputClaim> claim; // first: destroyed last
        const int fd;
        MidiPortCallback* const callback;
        std::atomic<bool> started { false };
        std::thread reader;
    };

    //==============================================================================
    class VirtualMidiOutputPort final : public MidiOutputPort
    {
    public:
        explicit VirtualMidiOutputPort (int socketFd) : fd (socketFd)
        {
            // A device that stops reading must not block the updater for ever.
            timeval timeout { 2, 0 };
            ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));
        }

        ~VirtualMidiOutputPort() override { ::close (fd); }

        bool sendMessageNow (const uint8_t* data, int length) override
        {
            if (data == nullptr || length <= 0 || length > VirtualMidiPorts::maxPacketSize)
                return false;

            const auto size = static_cast<size_t> (length);

            for (;;)
            {
                // MSG_NOSIGNAL: a device that vanished must not kill the process with SIGPIPE.
                const auto sent = ::send (fd, data, size, MSG_NOSIGNAL);

                if (sent < 0 && errno == EINTR)
                    continue;

                return sent == static_cast<ssize_t> (size);
            }
        }

    private:
        const int fd;
    };
} // namespace

std::atomic<uint64_t> VirtualMidiPorts::truncatedPackets { 0 };

VirtualMidiPorts::VirtualMidiPorts (std::string portFolder, bool exclusive)
    : folder (std::move (portFolder)), exclusiveInputs (exclusive)
{
}

juce::StringArray VirtualMidiPorts::getInputNames() { return toStringArray (socketNamesIn (folder + "/in")); }
juce::StringArray VirtualMidiPorts::getOutputNames() { return toStringArray (socketNamesIn (folder + "/out")); }

std::unique_ptr<MidiInputPort> VirtualMidiPorts::openInput (int index, MidiPortCallback* callback)
{
    if (callback == nullptr)
        return nullptr;

    const auto path = portPath (folder + "/in", index);
    std::unique_ptr<InputClaim> claim;

    // Refused before connecting, as a system that allows one open refuses it.
    if (exclusiveInputs && ! path.empty())
    {
        claim = std::make_unique<InputClaim> (path);

        if (! claim->isHeld())
            return nullptr;
    }

    const auto fd = connectToPort (path);
    return fd < 0 ? nullptr : std::make_unique<VirtualMidiInputPort> (fd, callback, std::move (claim));
}

std::unique_ptr<MidiOutputPort> VirtualMidiPorts::openOutput (int index)
{
    const auto fd = connectToPort (portPath (folder + "/out", index));
    return fd < 0 ? nullptr : std::make_unique<VirtualMidiOutputPort> (fd);
}
} // namespace device
