#pragma once

#include "device/DeviceId.h"
#include "device/DiscoveryListener.h"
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
class Discovery;

/** Hears the identify replies on the inputs its discovery opened for a probe. */
class ProbeAnswerReceiver final : public MidiPortCallback
{
public:
    explicit ProbeAnswerReceiver (Discovery& discoveryToFeed) : discovery (discoveryToFeed) {}

    void handleIncomingMidiMessage (MidiInputPort* source, const uint8_t* data, int length) override;

private:
    Discovery& discovery;
};

/** True for port names the amplifier family uses ("Orvik" or "G1", case-sensitive). */
bool isAmplifierPortName (const juce::String& name);

/** Finds the amplifiers behind one MIDI port backend and keeps the list of those found by the
    last probe. Each device manager owns one.

    Threads: run() may be called on any thread (port lists and opening are handed to the message
    thread, which must not be waiting for the caller); runs are serialised. The list may be read
    from any thread. Locks are always taken in this order: the run lock, then the found-devices
    lock, which is held only to copy or change the list and the probe inputs, never while
    waiting for the message thread or an input's thread.
*/
class Discovery
{
public:
    /** A discovery over ports, which it shares; it tells listener what each run does. */
    Discovery (std::shared_ptr<MidiPortBackend> ports, DiscoveryListener& listener);
    ~Discovery();

    Discovery (const Discovery&) = delete;
    Discovery& operator= (const Discovery&) = delete;

    /** Probes every matching MIDI port pair and replaces the found-devices list with the
        amplifiers that answered and can be opened, with the names of their ports and where
        they are plugged in. Each probe waits until its output's answer came or the probe wait
        passed. Tells the listener every port it sees, each it starts or probes, and each
        amplifier it keeps.

        connected is the amplifier the caller holds open, if any. Its ports are neither opened
        nor probed (a Windows MIDI input opens only once, and the amplifier must not hear a
        second probe); while both of them are listed it counts as found, with the identity and
        port names given, at its output's place in the list, and its lines are those of a probed
        port. */
    void run (const std::optional<FoundDevice>& connected = std::nullopt);

    /** A copy of the found-devices list. */
    std::vector<FoundDevice> found() const;

    /** The first found entry with this identity; nothing when there is none. Amplifiers of one
        model share their identity, so this is the first of them. */
    std::optional<FoundDevice> find (const DeviceId& id) const;

    /** How many amplifier inputs the last run could not open (another program may hold them). */
    int inputsInUse() const noexcept { return inputsInUseSeen.load(); }

    /** The longest a probe waits for its answer; one second (for real amplifiers) unless set. */
    void setProbeWaitMs (int milliseconds) { probeWaitMs = milliseconds; }

private:
    friend class ProbeAnswerReceiver;

    struct ProbeInput
    {
        std::unique_ptr<MidiInputPort> port;
        int portNumber = -1;
    };

    /** Opens and starts every amplifier input but the connected one's for the probes. */
    void listenOnAmplifierInputs (const PortList& inputs, int connectedInput);

    /** Sends the identify probe to every amplifier output but the connected one's (listed with
        the positions it has now, when both its ports are), and waits for each answer. Where the
        connected one went into the found list, if it did. */
    std::optional<size_t> probeAmplifierOutputs (const PortList& outputs, const std::optional<FoundDevice>& connected);

    /** The amplifiers that answered whose ports really open, each named by the ports it answered
        on, which is how it is opened from now on. The connected amplifier (at connectedEntry) is
        open already and stays untouched. */
    std::vector<FoundDevice> keepOpenable (const PortList& inputs, const PortList& outputs, std::optional<size_t> connectedEntry);

    /** Called by the probe answer receiver on an input's thread with an identify reply from source. */
    void takeAnswer (MidiInputPort* source, const DeviceId& id);

    /** Closes the probe inputs: taken out under the lock, destroyed outside it, because closing
        waits for an input's thread, which may be waiting for that lock. */
    void closeProbeInputs();

    const std::shared_ptr<MidiPortBackend> ports;
    DiscoveryListener& listener;

    std::mutex runMutex;
    mutable std::mutex foundDevicesMutex;
    std::vector<FoundDevice> foundDevices;        // guarded by foundDevicesMutex
    std::map<MidiInputPort*, ProbeInput> probeInputs; // guarded by foundDevicesMutex

    std::atomic<int> probeOutputPort { -1 };
    ProbeAnswerReceiver probeAnswers { *this };

    /** The answers the receiver has added to foundDevices; a probe sleeps on it until its
        answer came. */
    std::atomic<uint32_t> answersTaken { 0 };
    std::atomic<int> probeWaitMs { 1000 };
    std::atomic<int> inputsInUseSeen { 0 };
};
} // namespace device
