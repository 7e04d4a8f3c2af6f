#include "device/Discovery.h"

#include "device/IdentifyReply.h"
#include "device/MessageThread.h"
#include "device/MidiAmplifierDevice.h"
#include "protocol/Definitions.h"
#include "protocol/ReportLines.h"
#include "protocol/SevenBits.h"

#include <algorithm>
#include <chrono>
#include <thread>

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
    std::lock_guard<std::recursive_mutex> lock (state.foundDevicesMutex);
    const auto probe = state.probeInputs.find (source);

    if (probe == state.probeInputs.end())
        return;

    state.foundDevices.push_back ({ id, probe->second.portNumber, state.probeOutputPort.load() });

    // One reply per input: later replies would belong to another probe.
    source->stop();
}

void discoverDevices()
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

    for (int i = 0; i < inputNames.size(); ++i)
    {
        protocol::reportLine ("Found MIDI IN device:" + inputNames[i].toStdString());

        if (! isAmplifierPortName (inputNames[i]))
            continue;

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
        protocol::reportLine ("Start this MIDI input device");
    }

    juce::StringArray outputNames;
    runOnMessageThread ([&] { outputNames = ports.getOutputNames(); });

    for (int j = 0; j < outputNames.size(); ++j)
    {
        protocol::reportLine ("Found MIDI OUT device:" + outputNames[j].toStdString());

        if (! isAmplifierPortName (outputNames[j]))
            continue;

        std::unique_ptr<MidiOutputPort> output;
        runOnMessageThread ([&] { output = ports.openOutput (j); });

        if (output == nullptr)
            continue;

        state.probeOutputPort = j;
        protocol::reportLine ("This MIDI Out device is available");
        output->sendMessageNow (protocol::identify::probe, protocol::identify::probeSize);

        // Replies heard during this pause belong to this output.
        std::this_thread::sleep_for (std::chrono::milliseconds (state.probeWaitMs.load()));
        output.reset();
    }

    closeProbeInputs (state);

    // Keep only the amplifiers whose ports can really be opened, each named by the ports it
    // answered on, which is how it is opened from now on.
    std::lock_guard<std::recursive_mutex> lock (state.foundDevicesMutex);
    std::vector<FoundDevice> openable;

    for (auto device : state.foundDevices)
    {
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
