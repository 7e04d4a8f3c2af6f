#pragma once

#include "device/DeviceId.h"
#include "device/MidiPortBackend.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

    /** The answers the listener has added to foundDevices; a probe sleeps on it until its
        answer came. */
    std::atomic<uint32_t> answersTaken { 0 };

    /** The longest a probe waits for its answer; one second for real amplifiers. */
    std::atomic<int> probeWaitMs { 1000 };
};

/** The one discovery state of the process. */
DiscoveryState& discoveryState();

/** True for port names the amplifier family uses ("Orvik" or "G1", case-sensitive). */
bool isAmplifierPortName (const juce::String& name);

/** Probes every matching MIDI port pair and replaces the found-devices list with the
    amplifiers that answered and can be opened, with the names of their ports. Each probe waits
    until its output's answer came or probeWaitMs passed. Reports one line per port seen (and
    one per port it starts or probes) to platform::reportLine.

    connected is the amplifier the caller holds open, if any. Its ports are neither opened nor
    probed (a Windows MIDI input opens only once, and the amplifier must not hear a second
    probe); while both of them are listed it counts as found, with the identity and port names
    given, at its output's place in the list, and its lines are those of a probed port. */
void discoverDevices (const std::optional<FoundDevice>& connected = std::nullopt);

/** A copy of the found-devices list. */
std::vector<FoundDevice> foundDevicesSnapshot();

/** The first found entry with this identity; false when there is none. Amplifiers of one
    model share their identity, so this is the first of them. */
bool findFoundDevice (const DeviceId& id, FoundDevice& result);
} // namespace device
