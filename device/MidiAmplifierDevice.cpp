#include "device/MidiAmplifierDevice.h"

#include "device/MessageThread.h"
#include "platform/LineSink.h"

#include <string>

namespace device
{
MidiAmplifierDevice::MidiAmplifierDevice (const FoundDevice& found) : id (found.id), inputName (found.input), outputName (found.output) {}

MidiAmplifierDevice::~MidiAmplifierDevice()
{
    // The input's thread must be gone before the slots and receive buffer are destroyed.
    close();
}

bool MidiAmplifierDevice::open()
{
    bool opened = false;

    runOnMessageThread ([&]
                        {
                            auto& ports = MidiPortBackend::get();
                            const auto inputPort = findPort (ports.getInputNames(), inputName);
                            const auto outputPort = findPort (ports.getOutputNames(), outputName);

                            opened = inputPort >= 0 && outputPort >= 0 && openPorts (inputPort, outputPort);
                        });

    return opened;
}

ListedPorts MidiAmplifierDevice::listPorts() const
{
    ListedPorts listed;

    runOnMessageThread ([&]
                        {
                            auto& ports = MidiPortBackend::get();
                            listed.inputs = countPortsCarrying (ports.getInputNames(), inputName.name);
                            listed.outputs = countPortsCarrying (ports.getOutputNames(), outputName.name);
                        });

    return listed;
}

bool MidiAmplifierDevice::openPorts (int inputPort, int outputPort)
{
    if (input != nullptr && output != nullptr)
        return true;

    auto& ports = MidiPortBackend::get();
    auto newInput = ports.openInput (inputPort, this);

    if (newInput == nullptr)
        return false;

    auto newOutput = ports.openOutput (outputPort);

    if (newOutput == nullptr)
        return false; // the input closes again as newInput goes

    input = std::move (newInput);
    output = std::move (newOutput);
    dropQueuedReplies();
    input->start();
    return true;
}

void MidiAmplifierDevice::close()
{
    input.reset();
    output.reset();
}

void MidiAmplifierDevice::handleIncomingMidiMessage (MidiInputPort*, const uint8_t* data, int length)
{
    onBytesReceived (data, length);
}

bool MidiAmplifierDevice::reopenAfterOversizedSysex()
{
    // The input stopped listening in its own callback; opening both ports afresh, outside it,
    // also lets the system's MIDI layer give back what it had assembled of the message.
    platform::reportFailureLine ("The amplifier sent a SysEx message longer than " + std::to_string (maxSysexMessageBytes)
                           + " bytes; it was dropped and the MIDI ports were opened again");
    close();
    return open();
}

bool MidiAmplifierDevice::writeRaw (const uint8_t* data, int length)
{
    if (input != nullptr && input->droppedOversizedSysex() && ! reopenAfterOversizedSysex())
        return false;

    if (output == nullptr)
        return false;

    // The system's ports report no errors; a virtual port reports a device that vanished.
    // Raw bytes travel down to the port, so a send allocates nothing on the caller's thread.
    return output->sendMessageNow (data, length);
}
} // namespace device
