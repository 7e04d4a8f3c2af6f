#include "device/MidiAmplifierDevice.h"

#include "device/MessageThread.h"
#include "device/PortMatching.h"
#include "platform/LineSink.h"

#include <string>

namespace device
{
MidiAmplifierDevice::MidiAmplifierDevice (const FoundDevice& found, std::shared_ptr<MidiPortBackend> portsToUse)
    : ports (std::move (portsToUse)), id (found.id), inputName (found.input), outputName (found.output), location (found.usbLocation)
{
    jassert (ports != nullptr);
}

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
                            const auto inputPort = locatePort (ports->listInputs(), inputName, location);
                            const auto outputPort = locatePort (ports->listOutputs(), outputName, location);

                            opened = inputPort >= 0 && outputPort >= 0 && openPorts (inputPort, outputPort);
                        });

    return opened;
}

ListedPorts MidiAmplifierDevice::listPorts() const
{
    ListedPorts listed;

    runOnMessageThread ([&]
                        {
                            listed.inputs = countCandidatePorts (ports->listInputs(), inputName.name, location);
                            listed.outputs = countCandidatePorts (ports->listOutputs(), outputName.name, location);
                        });

    return listed;
}

bool MidiAmplifierDevice::openPorts (int inputPort, int outputPort)
{
    jassert (onMessageThreadOrWithoutOne());

    {
        const std::lock_guard<std::mutex> lock (portsMutex);

        if (input != nullptr && output != nullptr)
            return true;
    }

    auto newInput = ports->openInput (inputPort, this);

    if (newInput == nullptr)
        return false;

    auto newOutput = ports->openOutput (outputPort);

    if (newOutput == nullptr)
        return false; // the input closes again as newInput goes

    // No input delivers yet: the queues are emptied before this one starts.
    dropQueuedReplies();

    const std::lock_guard<std::mutex> lock (portsMutex);
    input = std::move (newInput);
    output = std::move (newOutput);
    input->start();
    return true;
}

void MidiAmplifierDevice::close()
{
    std::unique_ptr<MidiInputPort> closingInput;
    std::unique_ptr<MidiOutputPort> closingOutput;

    {
        const std::lock_guard<std::mutex> lock (portsMutex);
        closingInput.swap (input);
        closingOutput.swap (output);
    }

    // Closed outside the lock: closing an input waits for its thread. No send uses them now.
}

void MidiAmplifierDevice::handleIncomingMidiMessage (MidiInputPort*, const uint8_t* data, int length)
{
    onBytesReceived (data, length);
}

bool MidiAmplifierDevice::inputDroppedOversizedSysex() const
{
    const std::lock_guard<std::mutex> lock (portsMutex);
    return input != nullptr && input->droppedOversizedSysex();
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
    if (inputDroppedOversizedSysex() && ! reopenAfterOversizedSysex())
        return false;

    const std::lock_guard<std::mutex> lock (portsMutex);

    if (output == nullptr)
        return false;

    // The system's ports report no errors; a virtual port reports a device that vanished.
    // Raw bytes travel down to the port, so a send allocates nothing on the caller's thread.
    return output->sendMessageNow (data, length);
}
} // namespace device
