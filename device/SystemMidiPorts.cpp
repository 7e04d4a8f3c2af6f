#include "device/SystemMidiPorts.h"

#include "platform/NativeMidiInput.h"
#include "platform/UsbLocation.h"
#include "protocol/SysexFramer.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace device
{
namespace
{
    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray names;

        for (const auto& device : devices)
            names.add (device.name);

        return names;
    }

    PortList listingOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        PortList list;

        for (const auto& device : devices)
            list.push_back ({ device.name.toStdString(), platform::usbLocationOfMidiPort (device.identifier.toStdString()) });

        return list;
    }

    /** An input read by the framework's own reader (ALSA, CoreMIDI), which hands over whole
        messages and says how far a SysEx message has grown. */
    class SystemMidiInputPort final : public MidiInputPort,
                                      private juce::MidiInputCallback
    {
    public:
        SystemMidiInputPort (const juce::String& identifier, MidiPortCallback* receiver)
            : callback (receiver), input (juce::MidiInput::openDevice (identifier, this))
        {
        }

        ~SystemMidiInputPort() override
        {
            if (input != nullptr)
                input->stop();
        }

        bool isOpen() const noexcept { return input != nullptr; }
        void start() override { input->start(); }
        void stop() override { input->stop(); }

        bool droppedOversizedSysex() const override { return oversized.load(); }

    private:
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
        {
            // A message completed past the bound is dropped here, before anyone copies it.
            if (message.getRawDataSize() > maxSysexMessageBytes)
            {
                stopOversized();
                return;
            }

            if (! oversized.load())
                callback->handleIncomingMidiMessage (this, message.getRawData(), message.getRawDataSize());
        }

        void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int numBytesSoFar, double) override
        {
            // JUCE keeps assembling a SysEx message for as long as data bytes come. Past the
            // bound the port stops listening: on ALSA the input thread stops reading, on Windows
            // the assembly is reset, so the buffer stops growing until the port is opened anew.
            if (numBytesSoFar > maxSysexMessageBytes)
                stopOversized();
        }

        void stopOversized()
        {
            if (! oversized.exchange (true))
                input->stop();
        }

        MidiPortCallback* callback;
        std::unique_ptr<juce::MidiInput> input;
        std::atomic<bool> oversized { false };
    };

    /** An input read by the updater's own reader of the system's MIDI service (on Windows),
        which hands over SysEx data a buffer at a time: the messages are put together here, with
        the same bound on their length. */
    class NativeSystemMidiInputPort final : public MidiInputPort,
                                            private platform::NativeMidiInput::Receiver
    {
    public:
        NativeSystemMidiInputPort (int index, MidiPortCallback* receiver)
            : callback (receiver), input (platform::openNativeMidiInput (index, *this))
        {
        }

        bool isOpen() const noexcept { return input != nullptr; }
        void start() override { input->start(); }
        void stop() override { input->stop(); }

        bool droppedOversizedSysex() const override { return oversized.load(); }

    private:
        void handleShortMessage (const uint8_t* data, int length) override
        {
            if (! oversized.load())
                callback->handleIncomingMidiMessage (this, data, length);
        }

        void handleSysexPiece (const uint8_t* data, int length) override
        {
            // Past the bound the framer drops every piece, so nothing grows until the port is
            // opened anew; the reader goes on lending its fixed buffers meanwhile.
            framer.add (data, static_cast<size_t> (length), [this] (const uint8_t* message, size_t size)
                        { callback->handleIncomingMidiMessage (this, message, static_cast<int> (size)); });

            if (framer.overflowed())
                oversized = true;
        }

        void handleSysexBroken() override { framer.discardPending(); }

        MidiPortCallback* callback;
        protocol::SysexFramer framer { protocol::SysexFramer::sysexPieceRules (static_cast<size_t> (maxSysexMessageBytes)) };
        std::atomic<bool> oversized { false };
        std::unique_ptr<platform::NativeMidiInput> input; // last: closed before the rest goes
    };

    class SystemMidiOutputPort final : public MidiOutputPort
    {
    public:
        explicit SystemMidiOutputPort (std::unique_ptr<juce::MidiOutput> port) : output (std::move (port)) {}

        bool sendMessageNow (const uint8_t* data, int length) override
        {
            output->sendMessageNow (juce::MidiMessage (data, length, 0.0));
            return true;
        }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };
} // namespace

juce::StringArray SystemMidiPorts::getInputNames() { return namesOf (juce::MidiInput::getAvailableDevices()); }
juce::StringArray SystemMidiPorts::getOutputNames() { return namesOf (juce::MidiOutput::getAvailableDevices()); }
PortList SystemMidiPorts::listInputs() { return listingOf (juce::MidiInput::getAvailableDevices()); }
PortList SystemMidiPorts::listOutputs() { return listingOf (juce::MidiOutput::getAvailableDevices()); }

std::unique_ptr<MidiInputPort> SystemMidiPorts::openInput (int index, MidiPortCallback* callback)
{
    const auto devices = juce::MidiInput::getAvailableDevices();

    if (! juce::isPositiveAndBelow (index, devices.size()) || callback == nullptr)
        return nullptr;

    if (platform::hasNativeMidiInput())
    {
        auto port = std::make_unique<NativeSystemMidiInputPort> (index, callback);
        return port->isOpen() ? std::move (port) : nullptr;
    }

    auto port = std::make_unique<SystemMidiInputPort> (devices[index].identifier, callback);
    return port->isOpen() ? std::move (port) : nullptr;
}

std::unique_ptr<MidiOutputPort> SystemMidiPorts::openOutput (int index)
{
    const auto devices = juce::MidiOutput::getAvailableDevices();

    if (! juce::isPositiveAndBelow (index, devices.size()))
        return nullptr;

    if (auto output = juce::MidiOutput::openDevice (devices[index].identifier))
        return std::make_unique<SystemMidiOutputPort> (std::move (output));

    return nullptr;
}
} // namespace device
