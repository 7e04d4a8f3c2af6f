/*
 * Presents the address files of two folders as MIDI ports over loopback TCP. Opening lists the
 * folder afresh, picks an entry by index and connects; an input may first have to win a claim. An
 * input port runs its own reader thread, which passes packets to the callback while started,
 * whereas an output port sends on its caller's thread.
 */
#include "device/TcpVirtualMidiPorts.h"

#include "device/TcpPacketLink.h"
#include "device/TcpPortFolder.h"

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace device
{
namespace
{
    juce::StringArray namesIn (const std::string& directory)
    {
        juce::StringArray names;

        for (const auto& entry : device::listEntries (directory))
            names.add (juce::String::fromUTF8 (entry.name.c_str()));

        return names;
    }

    /** Entry number index of directory; empty when there is no such port. */
    std::optional<Entry> entryAt (const std::string& directory, int index)
    {
        // The index counts in the same sorted order as the name lists, so it holds only while the
        // folder stays unchanged between the two calls.
        const auto entries = device::listEntries (directory);

        if (index < 0 || static_cast<size_t> (index) >= entries.size())
            return std::nullopt;

        return entries[static_cast<size_t> (index)];
    }

    std::unique_ptr<TcpPacketLink> connectToPort (const std::optional<Entry>& entry)
    {
        return entry ? TcpPacketLink::connectToLoopback (entry->port) : nullptr;
    }

    //==============================================================================
    class TcpMidiInputPort final : public MidiInputPort
    {
    public:
        /** claim, if any, is let go only after the connection is closed. */
        TcpMidiInputPort (std::unique_ptr<TcpPacketLink> connection, MidiPortCallback* receiver,
                          std::unique_ptr<InputClaim> inputClaim)
            : claim (std::move (inputClaim)), link (std::move (connection)), callback (receiver),
              reader ([this] { readPackets(); })
        {
        }

        ~TcpMidiInputPort() override
        {
            // The reader looks at closing between short waits, so this never depends on how
            // the platform wakes a blocked receive.
            closing = true;
            link->shutdown();

            // The reader uses link and callback, so it must end before the members go. The
            // callback runs on that thread, so it must not destroy its own port: the thread would
            // join itself.
            if (reader.joinable())
                reader.join();
        }

        void start() override { started = true; }
        // Does not wait: a callback already under way may still be running when this returns.
        void stop() override { started = false; }

    private:
        void readPackets()
        {
            // Holds the longest packet a header may announce, so receive never answers tooLarge
            // here.
            std::vector<uint8_t> packet (TcpPacketLink::maxPacketSize);

            while (! closing)
            {
                const auto received = link->receive (packet.data(), packet.size(), 100);

                if (received == TcpPacketLink::broken)
                    return; // closed by us, or the device was unplugged

                // Packets arriving while stopped are read and dropped, not kept for the next
                // start. A timeout gives 0 and just loops.
                if (received > 0 && started)
                    callback->handleIncomingMidiMessage (this, packet.data(), received);
            }
        }

        const std::unique_ptr<InputClaim> claim; // first: destroyed last
        const std::unique_ptr<TcpPacketLink> link;
        // Not owned: it must outlive the port.
        MidiPortCallback* const callback;
        std::atomic<bool> started { false };
        std::atomic<bool> closing { false };
        // Declared last because the thread starts in the initialiser list and uses the members
        // above at once.
        std::thread reader;
    };

    //==============================================================================
    class TcpMidiOutputPort final : public MidiOutputPort
    {
    public:
        explicit TcpMidiOutputPort (std::unique_ptr<TcpPacketLink> connection) : link (std::move (connection)) {}

        bool sendMessageNow (const uint8_t* data, int length) override
        {
            // The sign is checked before the cast, which would turn -1 into a huge size;
            // link->send checks the upper limit.
            return data != nullptr && length > 0 && link->send (data, static_cast<size_t> (length));
        }

    private:
        const std::unique_ptr<TcpPacketLink> link;
    };
} // namespace

TcpVirtualMidiPorts::TcpVirtualMidiPorts (std::string portFolder, bool exclusive)
    : folder (std::move (portFolder)), exclusiveInputs (exclusive)
{
}

juce::StringArray TcpVirtualMidiPorts::getInputNames() { return namesIn (folder + "/in"); }
juce::StringArray TcpVirtualMidiPorts::getOutputNames() { return namesIn (folder + "/out"); }

std::unique_ptr<MidiInputPort> TcpVirtualMidiPorts::openInput (int index, MidiPortCallback* callback)
{
    if (callback == nullptr)
        return nullptr;

    const auto directory = folder + "/in";
    const auto entry = entryAt (directory, index);
    std::unique_ptr<InputClaim> claim;

    // Refused before connecting, as a system that allows one open refuses it.
    if (exclusiveInputs && entry)
    {
        // Claimed by path, since an index can shift as files come and go.
        claim = std::make_unique<InputClaim> (directory + "/" + entry->name);

        if (! claim->isHeld())
            return nullptr;
    }

    // A bad index arrives here as an empty entry and gives null. If connecting fails, the claim is
    // destroyed on return.
    auto link = connectToPort (entry);
    return link == nullptr ? nullptr : std::make_unique<TcpMidiInputPort> (std::move (link), callback, std::move (claim));
}

std::unique_ptr<MidiOutputPort> TcpVirtualMidiPorts::openOutput (int index)
{
    auto link = connectToPort (entryAt (folder + "/out", index));
    return link == nullptr ? nullptr : std::make_unique<TcpMidiOutputPort> (std::move (link));
}
} // namespace device
