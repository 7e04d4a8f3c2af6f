#pragma once

#include "device/DeviceId.h"
#include "device/MidiPortBackend.h"
#include "device/AmplifierDevice.h"

#include <memory>

namespace device
{
/** An amplifier reached through its pair of USB-MIDI ports.

    Each open looks the ports up by the names (and occurrence among equal names) they had when
    the amplifier was found, never by position: after the amplifier re-enumerates, or when
    another device comes or goes, a position may name another device, which must never receive
    what was meant for this one. While no port carries the name, open fails. Each open starts
    with empty reply queues: a late reply from before it is never read as an answer after it.

    An input that dropped a SysEx message longer than maxSysexMessageBytes (an amplifier that
    sends F0 and then data without end) has stopped listening; the next send opens both ports
    afresh first.
*/
class MidiAmplifierDevice : public AmplifierDevice,
                    public MidiPortCallback
{
public:
    /** The amplifier found on found's ports. */
    explicit MidiAmplifierDevice (const FoundDevice& found);
    ~MidiAmplifierDevice() override;

    bool open() override;
    void close() override;
    const DeviceId* deviceId() const override { return &id; }
    ListedPorts listPorts() const override;

    void handleIncomingMidiMessage (MidiInputPort* source, const uint8_t* data, int length) override;

protected:
    bool writeRaw (const uint8_t* data, int length) override;

private:
    bool openPorts (int inputPort, int outputPort);

    /** After the input dropped an endless SysEx message: says so and opens both ports afresh. */
    bool reopenAfterOversizedSysex();

    DeviceId id;
    PortName inputName, outputName;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};
} // namespace device
