#pragma once

#include "device/ExclusiveInputs.h"
#include "device/MidiPortBackend.h"

#include <string>

namespace device
{
/** The TCP variant of the virtual MIDI ports, for platforms without Unix packet sockets.

    <folder>/in/<name> and <folder>/out/<name> are small files naming a 127.0.0.1 address
    (device/TcpPortFolder.h); each connection carries length-prefixed packets, one MIDI message
    each (device/TcpPacketLink.h). The port lists are the valid entries of in/ and out/,
    sorted by name. With exclusiveInputs, an input already open in this process does not open
    again until it is closed (see ExclusiveInputs.h).
*/
class TcpVirtualMidiPorts final : public MidiPortBackend
{
public:
    explicit TcpVirtualMidiPorts (std::string folder, bool exclusiveInputs = exclusiveInputsRequested());

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (int index, MidiPortCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

private:
    std::string folder;
    bool exclusiveInputs;
};
} // namespace device
