#pragma once

#include "device/DeviceId.h"
#include "device/MidiPortBackend.h"
#include "device/AmplifierDevice.h"

#include <memory>
#include <mutex>
#include <string>

namespace device
{
/** An amplifier reached through its pair of USB-MIDI ports.

    Each open looks the ports up again, never by position: after the amplifier re-enumerates, or
    when another device comes or goes, a position may name another device, which must never
    receive what was meant for this one. Where the system told where the amplifier is plugged
    in when it was found, only the ports of its model at that USB location are opened, whatever
    mark their names carry now; elsewhere the ports carrying the names (and occurrence among
    equal names) they had. While there are none, open fails. Each open starts with empty reply
    queues: a late reply from before it is never read as an answer after it.

    An input that dropped a SysEx message longer than maxSysexMessageBytes (an amplifier that
    sends F0 and then data without end) has stopped listening; the next send opens both ports
    afresh first.

    Threads: the port lists and the opening of ports run on the message thread: open() and
    listPorts() hand that work to it and wait, so they may be called from any thread the message
    thread is not waiting for. open() and close() are not called at the same time from two
    threads (the device's owner serialises them; the one send that finds the input stopped after
    an endless SysEx message reopens the ports itself). close(), send() and the reads may be called
    from any thread, close() also while another thread sends: the port pointers are guarded by
    a lock of their own, held only to take, replace or use them, never while waiting for a reply.
*/
class MidiAmplifierDevice : public AmplifierDevice,
                    public MidiPortCallback
{
public:
    /** The amplifier found on found's ports, which it reaches through ports (shared). */
    MidiAmplifierDevice (const FoundDevice& found, std::shared_ptr<MidiPortBackend> ports);
    ~MidiAmplifierDevice() override;

    bool open() override;
    void close() override;
    const DeviceId* deviceId() const override { return &id; }

    /** Counts the ports that could be this amplifier's (see countCandidatePorts): at its USB
        location or at an unknown one, or every port of its model where its own is unknown. */
    ListedPorts listPorts() const override;

    /** Where the amplifier was plugged in when it was found; empty when the system did not tell. */
    std::string usbLocation() const override { return location; }

    void handleIncomingMidiMessage (MidiInputPort* source, const uint8_t* data, int length) override;

protected:
    bool writeRaw (const uint8_t* data, int length) override;

private:
    bool openPorts (int inputPort, int outputPort);

    /** After the input dropped an endless SysEx message: says so and opens both ports afresh. */
    bool reopenAfterOversizedSysex();

    /** True when the input stopped listening after an endless SysEx message. */
    bool inputDroppedOversizedSysex() const;

    const std::shared_ptr<MidiPortBackend> ports;
    const DeviceId id;
    const PortName inputName, outputName;
    const std::string location;

    // Guards input and output; a leaf lock, held only to take, replace or use the pointers.
    mutable std::mutex portsMutex;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};
} // namespace device
