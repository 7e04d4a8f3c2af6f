#include "device/Discovery.h"

#include "device/IdentifyReply.h"
#include "device/MessageThread.h"
#include "device/MidiAmplifierDevice.h"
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
    /** Closes the probe inputs. They are taken out under the lock but destroyed outside it,
        because closing waits for an input's thread, which may be waiting for that lock. */
    void closeProbeInputs (DiscoveryState& state)
    {
        std::map<MidiInputPort*, DiscoveryState::ProbeInput> inputs;

        {
            std::lock_guard<std::recursive_mutex> lock (state.foundDevicesMutex);
            inputs.swap (state.probeInputs);
        }

        inputs.clear();
    }

    /** Sleeps until the listener took an answer after taken read seen, or until deadline. */
    void waitForAnswer (std::atomic<uint32_t>& taken, uint32_t seen, std::chrono::steady_clock::time_point deadline)
    {
        while (taken.load() == seen)
            if (! platform::waitWhileUnchanged (taken, seen, &deadline))
                return;
    }
} // namespace

DiscoveryState& discoveryState()
{
    static DiscoveryState state;
    return state;
}

bool isAmplifierPortName (const juce::String& name)
{
    return name.contains ("Orvik") || name.contains ("G1");
}

void DiscoveryProbeListener::handleIncomingMidiMessage (MidiInputPort* source, const uint8_t* data, int length)
{
    DeviceId id;

    if (! readIdentifyReply (data, length, id))
        return;

    auto& state = discoveryState();

    {
        std::lock_guard<std::recursive_mutex> lock (state.foundDevicesMutex);
        const auto probe = state.probeInputs.find (source);

        if (probe == state.probeInputs.end())
            return;

        state.foundDevices.push_back ({ id, probe->second.portNumber, state.probeOutputPort.load() });
        state.answersTaken.fetch_add (1);

        // One reply per input: later replies would belong to another probe.
        source->stop();
    }

    platform::wakeOneWaiter (state.answersTaken);
}

void discoverDevices (const std::optional<FoundDevice>& connected)
{
    auto& state = discoveryState();
    auto& ports = MidiPortBackend::get();
    std::lock_guard<std::mutex> discoveryLock (state.discoveryMutex);

    closeProbeInputs (state);

    {
        std::lock_guard<std::recursive_mutex> lock (state.foundDevicesMutex);
        state.foundDevices.clear();
    }

    juce::StringArray inputNames;
    runOnMessageThread ([&] { inputNames = ports.getInputNames(); });

    // The connected amplifier's ports, by name: open already, so never opened or probed here.
    const auto connectedInput = connected ? findPort (inputNames, connected->input) : -1;

    for (int i = 0; i < inputNames.size(); ++i)
    {
        platform::reportLine ("Found MIDI IN device:" + inputNames[i].toStdString());

        if (! isAmplifierPortName (inputNames[i]))
            continue;

        if (i == connectedInput)
        {
            platform::reportLine ("Start this MIDI input device");
            continue;
        }

        std::unique_ptr<MidiInputPort> input;
        runOnMessageThread ([&] { input = ports.openInput (i, &state.deviceProbeCallback); });

        if (input == nullptr)
            continue;

        auto* port = input.get();

        {
            std::lock_guard<std::recursive_mutex> lock (state.foundDevicesMutex);
            state.probeInputs[port] = { std::move (input), i };
        }

        port->start();
        platform::reportLine ("Start this MIDI input device");
    }

    juce::StringArray outputNames;
    runOnMessageThread ([&] { outputNames = ports.getOutputNames(); });

    const auto connectedOutput = connected ? findPort (outputNames, connected->output) : -1;
    const bool connectedListed = connectedInput >= 0 && connectedOutput >= 0;
    std::optional<size_t> connectedEntry; // its place in foundDevices, which only grows

    for (int j = 0; j < outputNames.size(); ++j)
    {
        platform::reportLine ("Found MIDI OUT device:" + outputNames[j].toStdString());

        if (! isAmplifierPortName (outputNames[j]))
            continue;

        if (j == connectedOutput)
        {
            if (! connectedListed)
                continue;

            platform::reportLine ("This MIDI Out device is available");
            std::lock_guard<std::recursive_mutex> lock (state.foundDevicesMutex);
            connectedEntry = state.foundDevices.size();
            state.foundDevices.push_back ({ connected->id, connectedInput, j, connected->input, connected->output });
            continue;
        }

        std::unique_ptr<MidiOutputPort> output;
        runOnMessageThread ([&] { output = ports.openOutput (j); });

        if (output == nullptr)
            continue;

        state.probeOutputPort = j;
        platform::reportLine ("This MIDI Out device is available");

        // Answers taken until the next probe belong to this output; only the amplifier behind
        // it answers, so the first one ends the wait.
        const auto answersBefore = state.answersTaken.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (state.probeWaitMs.load());
        output->sendMessageNow (protocol::identify::probe, protocol::identify::probeSize);
        waitForAnswer (state.answersTaken, answersBefore, deadline);
        output.reset();
    }

    closeProbeInputs (state);

    // Keep only the amplifiers whose ports can really be opened, each named by the ports it
    // answered on, which is how it is opened from now on. The connected amplifier's ports are
    // open already and stay untouched.
    std::lock_guard<std::recursive_mutex> lock (state.foundDevicesMutex);
    std::vector<FoundDevice> openable;

    for (size_t k = 0; k < state.foundDevices.size(); ++k)
    {
        auto device = state.foundDevices[k];

        if (connectedEntry == k)
        {
            openable.push_back (device);
            continue;
        }

        device.input = portNameAt (inputNames, device.inputPort);
        device.output = portNameAt (outputNames, device.outputPort);

        MidiAmplifierDevice trial (device);

        if (trial.open())
            openable.push_back (device);

        trial.close();
    }

    state.foundDevices = std::move (openable);
}

std::vector<FoundDevice> foundDevicesSnapshot()
{
    auto& state = discoveryState();
    std::lock_guard<std::recursive_mutex> lock (state.foundDevicesMutex);
    return state.foundDevices;
}

bool findFoundDevice (const DeviceId& id, FoundDevice& result)
{
    auto& state = discoveryState();
    std::lock_guard<std::recursive_mutex> lock (state.foundDevicesMutex);

    for (const auto& device : state.foundDevices)
    {
        if (device.id == id)
        {
            result = device;
            return true;
        }
    }

    return false;
}
} // namespace device
