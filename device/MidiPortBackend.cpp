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

PortName portNameAt (const juce::StringArray& names, int index)
{
    if (index < 0 || index >= names.size())
        return {};

    PortName port { names[index].toStdString(), 0 };

    for (int i = 0; i < index; ++i)
        port.occurrence += names[i] == names[index] ? 1 : 0;

    return port;
}

int countPortsCarrying (const juce::StringArray& names, const std::string& name)
{
    if (name.empty())
        return 0;

    const auto wanted = juce::String (name);
    int count = 0;

    for (const auto& listed : names)
    {
        // Windows numbers the second and later ports of one name: "Orvik GO-2".
        const auto numbered = listed.startsWith (wanted + "-") && listed.length() > wanted.length() + 1
                              && listed.substring (wanted.length() + 1).containsOnly ("0123456789");
        count += listed == wanted || numbered ? 1 : 0;
    }

    return count;
}

int findPort (const juce::StringArray& names, const PortName& port)
{
    if (port.name.empty())
        return -1;

    const auto name = juce::String (port.name);
    int seen = 0;

    for (int i = 0; i < names.size(); ++i)
        if (names[i] == name && seen++ == port.occurrence)
            return i;

    return -1;
}
} // namespace device
