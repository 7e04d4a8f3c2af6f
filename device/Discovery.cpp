#include "device/Discovery.h"

#include "device/IdentifyReply.h"
#include "device/MessageThread.h"
#include "device/MidiAmplifierDevice.h"
#include "device/PortMatching.h"
#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"
#include "platform/WordWait.h"

#include <algorithm>
#include <chrono>

namespace device
{
namespace
{
    /** Sleeps until the listener took an answer after taken read seen, or until deadline. */
    void waitForAnswer (std::atomic<uint32_t>& taken, uint32_t seen, std::chrono::steady_clock::time_point deadline)
    {
        while (taken.load() == seen)
            if (! platform::waitWhileUnchanged (taken, seen, &deadline))
                return;
    }
} // namespace

bool isAmplifierPortName (const juce::String& name)
{
    return name.contains ("Orvik") || name.contains ("G1");
}

void ProbeAnswerReceiver::handleIncomingMidiMessage (MidiInputPort* source, const uint8_t* data, int length)
{
    DeviceId id;

    if (readIdentifyReply (data, length, id))
        discovery.takeAnswer (source, id);
}

//==============================================================================
Discovery::Discovery (std::shared_ptr<MidiPortBackend> portsToUse, DiscoveryListener& listenerToTell)
    : ports (std::move (portsToUse)), listener (listenerToTell)
{
    jassert (ports != nullptr);
}

Discovery::~Discovery()
{
    closeProbeInputs();
}

void Discovery::takeAnswer (MidiInputPort* source, const DeviceId& id)
{
    {
        std::lock_guard<std::mutex> lock (foundDevicesMutex);
        const auto probe = probeInputs.find (source);

        if (probe == probeInputs.end())
            return;

        foundDevices.push_back ({ id, probe->second.portNumber, probeOutputPort.load() });
        answersTaken.fetch_add (1);

        // One reply per input: later replies would belong to another probe.
        source->stop();
    }

    platform::wakeOneWaiter (answersTaken);
}

void Discovery::closeProbeInputs()
{
    std::map<MidiInputPort*, ProbeInput> inputs;

    {
        std::lock_guard<std::mutex> lock (foundDevicesMutex);
        inputs.swap (probeInputs);
    }

    inputs.clear();
}

void Discovery::run (const std::optional<FoundDevice>& connected)
{
    std::lock_guard<std::mutex> runLock (runMutex);

    closeProbeInputs();
    inputsInUseSeen = 0;

    {
        std::lock_guard<std::mutex> lock (foundDevicesMutex);
        foundDevices.clear();
    }

    PortList inputs, outputs;
    runOnMessageThread ([&] { inputs = ports->listInputs(); });

    // The connected amplifier's ports, found as it opens them: open already, so never opened or
    // probed here.
    const auto connectedInput = connected ? locatePort (inputs, connected->input, connected->usbLocation) : -1;
    listenOnAmplifierInputs (inputs, connectedInput);

    runOnMessageThread ([&] { outputs = ports->listOutputs(); });
    const auto connectedOutput = connected ? locatePort (outputs, connected->output, connected->usbLocation) : -1;
    std::optional<FoundDevice> connectedListed;

    if (connectedInput >= 0 && connectedOutput >= 0)
        connectedListed = FoundDevice { connected->id, connectedInput, connectedOutput, connected->input, connected->output, connected->usbLocation };

    const auto connectedEntry = probeAmplifierOutputs (outputs, connectedListed);
    closeProbeInputs();

    const auto openable = keepOpenable (inputs, outputs, connectedEntry);

    for (const auto& device : openable)
        listener.amplifierFound (device);

    std::lock_guard<std::mutex> lock (foundDevicesMutex);
    foundDevices = openable;
}

void Discovery::listenOnAmplifierInputs (const PortList& inputs, int connectedInput)
{
    for (int i = 0; i < static_cast<int> (inputs.size()); ++i)
    {
        const auto& name = inputs[static_cast<size_t> (i)].name;
        listener.portListed (PortDirection::input, name);

        if (! isAmplifierPortName (name))
            continue;

        if (i == connectedInput)
        {
            listener.inputListening();
            continue;
        }

        std::unique_ptr<MidiInputPort> input;
        runOnMessageThread ([&] { input = ports->openInput (i, &probeAnswers); });

        if (input == nullptr)
        {
            inputsInUseSeen.fetch_add (1);
            listener.inputInUse (name);
            continue;
        }

        auto* port = input.get();

        {
            std::lock_guard<std::mutex> lock (foundDevicesMutex);
            probeInputs[port] = { std::move (input), i };
        }

        port->start();
        listener.inputListening();
    }
}

std::optional<size_t> Discovery::probeAmplifierOutputs (const PortList& outputs, const std::optional<FoundDevice>& connected)
{
    std::optional<size_t> connectedEntry; // its place in foundDevices, which only grows

    for (int j = 0; j < static_cast<int> (outputs.size()); ++j)
    {
        const auto& name = outputs[static_cast<size_t> (j)].name;
        listener.portListed (PortDirection::output, name);

        if (! isAmplifierPortName (name))
            continue;

        if (connected && j == connected->outputPort)
        {
            listener.outputAvailable();
            std::lock_guard<std::mutex> lock (foundDevicesMutex);
            connectedEntry = foundDevices.size();
            foundDevices.push_back (*connected);
            continue;
        }

        std::unique_ptr<MidiOutputPort> output;
        runOnMessageThread ([&] { output = ports->openOutput (j); });

        if (output == nullptr)
            continue;

        probeOutputPort = j;
        listener.outputAvailable();

        // Answers taken until the next probe belong to this output; only the amplifier behind
        // it answers, so the first one ends the wait.
        const auto answersBefore = answersTaken.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (probeWaitMs.load());
        output->sendMessageNow (protocol::identify::probe, protocol::identify::probeSize);
        waitForAnswer (answersTaken, answersBefore, deadline);
        output.reset();
    }

    return connectedEntry;
}

std::vector<FoundDevice> Discovery::keepOpenable (const PortList& inputs, const PortList& outputs, std::optional<size_t> connectedEntry)
{
    // The probe inputs are closed, so nothing else adds to the list; the trial opens, which
    // wait for the message thread, run without the lock.
    std::vector<FoundDevice> answered;

    {
        std::lock_guard<std::mutex> lock (foundDevicesMutex);
        answered = foundDevices;
    }

    std::vector<FoundDevice> openable;

    for (size_t k = 0; k < answered.size(); ++k)
    {
        auto device = answered[k];

        if (connectedEntry == k)
        {
            openable.push_back (device);
            continue;
        }

        const auto& input = inputs[static_cast<size_t> (device.inputPort)];
        const auto& output = outputs[static_cast<size_t> (device.outputPort)];
        device.input = portNameAt (inputs, device.inputPort);
        device.output = portNameAt (outputs, device.outputPort);
        device.usbLocation = locationOfPair (input, output);

        MidiAmplifierDevice trial (device, ports);

        if (trial.open())
            openable.push_back (device);

        trial.close();
    }

    return openable;
}

std::vector<FoundDevice> Discovery::found() const
{
    std::lock_guard<std::mutex> lock (foundDevicesMutex);
    return foundDevices;
}

std::optional<FoundDevice> Discovery::find (const DeviceId& id) const
{
    std::lock_guard<std::mutex> lock (foundDevicesMutex);

    for (const auto& device : foundDevices)
        if (device.id == id)
            return device;

    return std::nullopt;
}
} // namespace device
