#include "device/MidiPortBackend.h"

#include "device/SystemMidiPorts.h"
#include "device/TcpPortFolder.h"
#include "device/TcpVirtualMidiPorts.h"

#if ORVIK_VIRTUAL_MIDI_PORTS
 #include "device/VirtualMidiPorts.h"
#endif

namespace qmhw
{
MidiPortBackend& MidiPortBackend::get()
{
    static const std::unique_ptr<MidiPortBackend> backend = []() -> std::unique_ptr<MidiPortBackend>
    {
        const auto folder = tcpports::environmentVariable ("ORVIK_VIRTUAL_MIDI");

        if (! folder.empty())
        {
           #if ORVIK_VIRTUAL_MIDI_PORTS
            if (! tcpports::tcpVariantInUse())
                return std::make_unique<VirtualMidiPorts> (folder);
           #endif

            return std::make_unique<TcpVirtualMidiPorts> (folder);
        }

        return std::make_unique<SystemMidiPorts>();
    }();

    return *backend;
}
} // namespace qmhw
