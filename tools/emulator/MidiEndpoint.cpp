#include "tools/emulator/MidiEndpoint.h"

#include "tools/emulator/EmulatorOptions.h"
#include "tools/emulator/PortServer.h"
#include "tools/emulator/UsbGadgetPort.h"

#if ORVIK_EMULATOR_ALSA
 #include "tools/emulator/SequencerPort.h"
#endif

namespace emulator
{
std::unique_ptr<MidiEndpoint> makeMidiEndpoint (const EmulatorOptions& options)
{
    if (! options.usb.controller.empty())
        return std::make_unique<UsbGadgetPort> (options.usb);

   #if ORVIK_EMULATOR_ALSA
    if (options.alsaSequencer)
        return std::make_unique<SequencerPort> (options.portName, options.sysexEventBytes, options.alsaSameClient);
   #endif

    // Without ALSA the option parser refuses --alsa, so this is the only endpoint left.
    return std::make_unique<PortServer> (options.folder, options.portName);
}
} // namespace emulator
