/*
 * Words the events of a MIDI port search as lines: port listings and readiness go to reportLine,
 * while a busy input and an amplifier's USB location go to logLine only.
 */
#include "app/DiscoveryLines.h"

#include "platform/LineSink.h"

namespace app
{
void DiscoveryLines::scanStarted (const std::vector<std::string>& inputNames)
{
    // Names go out bare, one per line, in the order given; an empty list prints nothing.
    for (const auto& name : inputNames)
        platform::reportLine (name);
}

void DiscoveryLines::portListed (device::PortDirection direction, const std::string& name)
{
    // No space follows the colon: an input named X gives "Found MIDI IN device:X".
    platform::reportLine ((direction == device::PortDirection::input ? "Found MIDI IN device:" : "Found MIDI OUT device:") + name);
}

void DiscoveryLines::inputListening()
{
    platform::reportLine ("Start this MIDI input device");
}

void DiscoveryLines::outputAvailable()
{
    platform::reportLine ("This MIDI Out device is available");
}

void DiscoveryLines::inputInUse (const std::string& name)
{
    platform::logLine ("The MIDI input \"" + name + "\" could not be opened: another program may be using it");
}

void DiscoveryLines::amplifierFound (const device::FoundDevice& found)
{
    // For support: which amplifier is where, when two of one model are plugged in.
    platform::logLine ("Amplifier on MIDI ports \"" + found.input.name + "\" and \"" + found.output.name + "\": USB location "
                       + (found.usbLocation.empty() ? std::string ("unknown") : found.usbLocation));
}
} // namespace app
