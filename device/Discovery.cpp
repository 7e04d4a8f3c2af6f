#include "device/Discovery.h"

#include "device/IdentifyReply.h"
#include "device/MessageThread.h"
#include "device/MidiAmplifierDevice.h"
#include "device/PortMatching.h"
#include "protocol/Definitions.h"
#include "platform/LineSink.h"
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

void DiscoveryProbeListener::handleIncomingMidiMessage (MidiInputPort* source, const uint8_t* data, int length)
{
    DeviceId id;

    if (readIdentifyReply (data, length, id))
        discovery.takeAnswer (source, id);
}

//==============================================================================
Discovery::Discovery (std::shared_ptr<MidiPortBackend> portsToUse) : ports (std::move (portsToUse))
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

    {
        std::lock_guard<std::mutex> lock (foundDevicesMutex);
        foundDevices.clear();
    }

    PortList inputs;
    runOnMessageThread ([&] { inputs = ports->listInputs(); });

    // The connected amplifier's ports, found as it opens them: open already, so never opened or
    // probed here.
    const auto connectedInput = connected ? locatePort (inputs, connected->input, connected->usbLocation) : -1;

    for (int i = 0; i < static_cast<int> (inputs.size()); ++i)
    {
        const auto& name = inputs[static_cast<size_t> (i)].name;
        platform::reportLine ("Found MIDI IN device:" + name);

        if (! isAmplifierPortName (name))
            continue;

        if (i == connectedInput)
        {
            platform::reportLine ("Start this MIDI input device");
            continue;
        }

        std::unique_ptr<MidiInputPort> input;
        runOnMessageThread ([&] { input = ports->openInput (i, &probeListener); });

        if (input == nullptr)
            continue;

        auto* port = input.get();

        {
            std::lock_guard<std::mutex> lock (foundDevicesMutex);
            probeInputs[port] = { std::move (input), i };
        }

        port->start();
        platform::reportLine ("Start this MIDI input device");
    }

    PortList outputs;
    runOnMessageThread ([&] { outputs = ports->listOutputs(); });

    const auto connectedOutput = connected ? locatePort (outputs, connected->output, connected->usbLocation) : -1;
    const bool connectedListed = connectedInput >= 0 && connectedOutput >= 0;
    std::optional<size_t> connectedEntry; // its place in foundDevices, which only grows

    for (int j = 0; j < static_cast<int> (outputs.size()); ++j)
    {
        const auto& name = outputs[static_cast<size_t> (j)].name;
        platform::reportLine ("Found MIDI OUT device:" + name);

        if (! isAmplifierPortName (name))
            continue;

        if (j == connectedOutput)
        {
            if (! connectedListed)
                continue;

            platform::reportLine ("This MIDI Out device is available");
            std::lock_guard<std::mutex> lock (foundDevicesMutex);
            connectedEntry = foundDevices.size();
            foundDevices.push_back ({ connected->id, connectedInput, j, connected->input, connected->output, connected->usbLocation });
            continue;
        }

        std::unique_ptr<MidiOutputPort> output;
        runOnMessageThread ([&] { output = ports->openOutput (j); });

        if (output == nullptr)
            continue;

        probeOutputPort = j;
        platform::reportLine ("This MIDI Out device is available");

        // Answers taken until the next probe belong to this output; only the amplifier behind
        // it answers, so the first one ends the wait.
        const auto answersBefore = answersTaken.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (probeWaitMs.load());
        output->sendMessageNow (protocol::identify::probe, protocol::identify::probeSize);
        waitForAnswer (answersTaken, answersBefore, deadline);
        output.reset();
    }

    closeProbeInputs();

    // Keep only the amplifiers whose ports can really be opened, each named by the ports it
    // answered on, which is how it is opened from now on. The connected amplifier's ports are
    // open already and stay untouched. The probe inputs are closed, so nothing else adds to the
    // list; the trial opens, which wait for the message thread, run without the lock.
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

        device.input = portNameAt (inputs, device.inputPort);
        device.output = portNameAt (outputs, device.outputPort);
        device.usbLocation = locationOfPair (inputs[static_cast<size_t> (device.inputPort)], outputs[static_cast<size_t> (device.outputPort)]);

        MidiAmplifierDevice trial (device, ports);

        if (trial.open())
            openable.push_back (device);

        trial.close();
    }

    // For support: which amplifier is where, when two of one model are plugged in.
    for (const auto& device : openable)
        platform::logLine ("Amplifier on MIDI ports \"" + device.input.name + "\" and \"" + device.output.name + "\": USB location "
                           + (device.usbLocation.empty() ? std::string ("unknown") : device.usbLocation));

    std::lock_guard<std::mutex> lock (foundDevicesMutex);
    foundDevices = std::move (openable);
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
