#pragma once

#include "device/ExclusiveInputs.h"
#include "device/MidiPortBackend.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace device
{
/** MIDI ports emulated with Unix-domain sockets in one folder.

    <folder>/in/<name> is a SOCK_SEQPACKET socket for a MIDI input port (device to computer),
    <folder>/out/<name> one for a MIDI output port (computer to device). Every packet is one
    complete MIDI message. The port lists are the socket entries of in/ and out/, sorted by name.
    An input drops a packet too long for it (counted in truncatedPackets) and ignores an empty
    one; only the end of the connection ends its reader. With exclusiveInputs, an input already
    open in this process does not open again until it is closed (see ExclusiveInputs.h).
*/
class VirtualMidiPorts final : public MidiPortBackend
{
public:
    /** Largest packet a virtual port carries. */
    static constexpr int maxPacketSize = 65536;

    /** Packets longer than maxPacketSize received by any input of the process: they are
        dropped whole, never delivered cut. */
    static std::atomic<uint64_t> truncatedPackets;

    explicit VirtualMidiPorts (std::string folder, bool exclusiveInputs = exclusiveInputsRequested());

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (int index, MidiPortCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

private:
    std::string folder;
    bool exclusiveInputs;
};
} // namespace device
