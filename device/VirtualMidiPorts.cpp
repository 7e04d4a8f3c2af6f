#include "device/VirtualMidiPorts.h"

#include "platform/LocalSocket.h"

#include <atomic>
#include <thread>
#include <vector>

namespace device
{
namespace
{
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
        const auto names = platform::localSocketNamesIn (directory);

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
            // Wakes the reader out of its wait for a packet; it then ends and is joined.
            platform::shutdownLocalSocket (fd);

            if (reader.joinable())
                reader.join();

            platform::closeLocalSocket (fd);
        }

        void start() override { started = true; }
        void stop() override { started = false; }

    private:
        void readPackets()
        {
            std::vector<uint8_t> packet (VirtualMidiPorts::maxPacketSize);

            for (;;)
            {
                // The packet's real length, even when it did not fit.
                const auto received = platform::receiveLocalPacket (fd, packet.data(), packet.size());

                if (received < 0)
                    return;

                // A zero-length packet and the end of the connection both read as 0 bytes;
                // only the end leaves the connection hung up.
                if (received == 0)
                {
                    if (platform::localSocketHungUp (fd) && ! platform::localPacketWaiting (fd))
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
            platform::setLocalSendTimeout (fd, 2);
        }

        ~VirtualMidiOutputPort() override { platform::closeLocalSocket (fd); }

        bool sendMessageNow (const uint8_t* data, int length) override
        {
            if (data == nullptr || length <= 0 || length > VirtualMidiPorts::maxPacketSize)
                return false;

            // A device that vanished makes the send fail; it never ends the process.
            return platform::sendLocalPacket (fd, data, static_cast<size_t> (length));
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

juce::StringArray VirtualMidiPorts::getInputNames() { return toStringArray (platform::localSocketNamesIn (folder + "/in")); }
juce::StringArray VirtualMidiPorts::getOutputNames() { return toStringArray (platform::localSocketNamesIn (folder + "/out")); }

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
