#pragma once

#include "device/DeviceId.h"
#include "device/MidiPortBackend.h"
#include "device/QmDevice.h"

#include <memory>

namespace qmhw
{
/** An amplifier reached through its pair of USB-MIDI ports.

    The ports are looked up by identity in the found-devices list each time the device is
    opened; a device that has left the list reopens the ports it used last.
*/
class QmUsbMidiG1 : public QmDevice,
                    public MidiPortCallback
{
public:
    explicit QmUsbMidiG1 (const DeviceId& id);
    ~QmUsbMidiG1() override;

    bool open() override;
    void close() override;
    const DeviceId* deviceId() const override { return &id; }

    /** Called with each received message (its raw bytes) before it is handled. */
    virtual void onMidiReceived (const uint8_t* /*data*/, int /*length*/) {}

    /** Called with each message (its raw bytes) just before it is sent. */
    virtual void onMidiSent (const uint8_t* /*data*/, int /*length*/) {}

    void handleIncomingMidiMessage (MidiInputPort* source, const uint8_t* data, int length) override;

protected:
    int writeRaw (const uint8_t* data, int length) override;

private:
    bool openPorts (int inputPort, int outputPort);

    DeviceId id;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    std::unique_ptr<FoundDevice> rememberedPorts;
};
} // namespace qmhw
