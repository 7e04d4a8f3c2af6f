#include "device/MidiPortBackend.h"

#include "device/SystemMidiPorts.h"

#if ORVIK_VIRTUAL_MIDI_PORTS
 #include "device/VirtualMidiPorts.h"
#endif

#include <cstdlib>

namespace qmhw
{
MidiPortBackend& MidiPortBackend::get()
{
    static const std::unique_ptr<MidiPortBackend> backend = []() -> std::unique_ptr<MidiPortBackend>
    {
       #if ORVIK_VIRTUAL_MIDI_PORTS
        const auto* folder = std::getenv ("ORVIK_VIRTUAL_MIDI");

        if (folder != nullptr && *folder != '\0')
            return std::make_unique<VirtualMidiPorts> (folder);
       #endif

        return std::make_unique<SystemMidiPorts>();
    }();

    return *backend;
}
} // namespace qmhw
