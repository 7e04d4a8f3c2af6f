/*
 * Chooses the MIDI backend from the environment and converts between a port's position in a name
 * list and its name plus occurrence. portNameAt and findPort undo each other on an unchanged list,
 * comparing exact names. countPortsCarrying compares looser names instead, passing both sides
 * through modelPortName.
 */
#include "device/MidiPortBackend.h"

#include "device/SystemMidiPorts.h"
#include "device/TcpPortFolder.h"
#include "device/TcpVirtualMidiPorts.h"

#include <algorithm>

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

    // Counts equal names before index: in A, B, A, index 2 gives occurrence 1.
    for (int i = 0; i < index; ++i)
        port.occurrence += names[i] == names[index] ? 1 : 0;

    return port;
}

// Strips the leading mark, then the trailing one, so "2- Orvik GO-2" becomes "Orvik GO". The dash
// > 0 and dash + 1 tests matter because all_of accepts an empty range: without them "- X" or "X-"
// would be cut.
std::string modelPortName (const std::string& portName)
{
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    auto name = portName;

    // Windows' own mark for a second device of one name: "2- Orvik GO".
    if (const auto dash = name.find ("- "); dash != std::string::npos && dash > 0
        && std::all_of (name.begin(), name.begin() + static_cast<std::ptrdiff_t> (dash), isDigit))
        name.erase (0, dash + 2);

    // JUCE's when WinMM reports two equal names: "Orvik GO-2".
    if (const auto dash = name.rfind ('-'); dash != std::string::npos && dash > 0 && dash + 1 < name.size()
        && std::all_of (name.begin() + static_cast<std::ptrdiff_t> (dash) + 1, name.end(), isDigit))
        name.erase (dash);

    return name;
}

int countPortsCarrying (const juce::StringArray& names, const std::string& name)
{
    if (name.empty())
        return 0;

    const auto wanted = modelPortName (name);
    int count = 0;

    for (const auto& listed : names)
        count += modelPortName (listed.toStdString()) == wanted ? 1 : 0;

    return count;
}

int findPort (const juce::StringArray& names, const PortName& port)
{
    if (port.name.empty())
        return -1;

    const auto name = juce::String (port.name);
    int seen = 0;

    // seen advances only on a matching name, because && short-circuits. For occurrence 1 in A, B,
    // A, index 0 raises seen to 1 and index 2 is returned.
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == name && seen++ == port.occurrence)
            return i;

    return -1;
}
} // namespace device
