#include "device/MidiPortBackend.h"

#include "device/SystemMidiPorts.h"
#include "device/TcpPortFolder.h"
#include "device/TcpVirtualMidiPorts.h"


#if ORVIK_VIRTUAL_MIDI_PORTS
 #include "device/VirtualMidiPorts.h"
#endif

namespace device
{
std::unique_ptr<MidiPortBackend> makeMidiPortBackendFromEnvironment()
{
    const auto folder = device::environmentVariable ("ORVIK_VIRTUAL_MIDI");

    if (! folder.empty())
    {
       #if ORVIK_VIRTUAL_MIDI_PORTS
        if (! device::tcpVariantInUse())
            return std::make_unique<VirtualMidiPorts> (folder);
       #endif

        return std::make_unique<TcpVirtualMidiPorts> (folder);
    }

    return std::make_unique<SystemMidiPorts>();
}

namespace
{
    PortList withUnknownLocations (const juce::StringArray& names)
    {
        PortList list;

        for (const auto& name : names)
            list.push_back ({ name.toStdString(), {} });

        return list;
    }
} // namespace

PortList MidiPortBackend::listInputs() { return withUnknownLocations (getInputNames()); }
PortList MidiPortBackend::listOutputs() { return withUnknownLocations (getOutputNames()); }
} // namespace device
