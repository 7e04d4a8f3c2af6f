#pragma once

#include "device/DeviceId.h"
#include "device/MidiPortBackend.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace device
{
/** Hears the identify replies on the inputs opened for a discovery. */
class DiscoveryProbeListener final : public MidiPortCallback
{
public:
    void handleIncomingMidiMessage (MidiInputPort* source, const uint8_t* data, int length) override;
};

/** The process-wide state of discovery: the amplifiers found by the last probe.

    Locks are always taken in this order: discoveryMutex, foundDevicesMutex, then a device's
    slot table. foundDevicesMutex is recursive because opening a trial device takes it while a
    discovery already holds it.
*/
struct DiscoveryState
{
    std::vector<FoundDevice> foundDevices;
    std::recursive_mutex foundDevicesMutex;
    std::mutex discoveryMutex;

    struct ProbeInput
    {
        std::unique_ptr<MidiInputPort> port;
        int portNumber = -1;
    };

    std::map<MidiInputPort*, ProbeInput> probeInputs;
    std::atomic<int> probeOutputPort { -1 };
    DiscoveryProbeListener deviceProbeCallback;

    /** How long each probe waits for its replies; fixed at one second for real amplifiers. */
    std::atomic<int> probeWaitMs { 1000 };
};

/** The one discovery state of the process. */
DiscoveryState& discoveryState();

/** True for port names the amplifier family uses ("Orvik" or "G1", case-sensitive). */
bool isAmplifierPortName (const juce::String& name);

/** Probes every matching MIDI port pair and replaces the found-devices list with the
    amplifiers that answered and can be opened, with the names of their ports. Reports one line
    per port seen (and one per port it starts or probes) to protocol::reportLine. */
void discoverDevices();

/** A copy of the found-devices list. */
std::vector<FoundDevice> foundDevicesSnapshot();

/** The first found entry with this identity; false when there is none. Amplifiers of one
    model share their identity, so this is the first of them. */
bool findFoundDevice (const DeviceId& id, FoundDevice& result);
} // namespace device
