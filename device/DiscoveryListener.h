#pragma once

#include "device/DeviceId.h"

#include <string>
#include <vector>

namespace device
{
/** Which of the system's two port lists a port is in. */
enum class PortDirection
{
    input,
    output
};

/** Hears what a scan for amplifiers does, as it happens, on the thread that scans. Nothing in
    the device layer words it: the console says it in its fixed lines, the run's log records it.
    Every function does nothing unless overridden. */
class DiscoveryListener
{
public:
    virtual ~DiscoveryListener() = default;

    /** A scan begins; these are the MIDI inputs listed now. */
    virtual void scanStarted (const std::vector<std::string>& inputNames) { (void) inputNames; }

    /** A port of the list, an amplifier's or not: the inputs first, then the outputs, in order. */
    virtual void portListed (PortDirection direction, const std::string& name) { (void) direction; (void) name; }

    /** The amplifier input listed last is listened on: opened for the probe, or the connected
        amplifier's own, open already. */
    virtual void inputListening() {}

    /** The amplifier output listed last is open for the probe, or is the connected amplifier's. */
    virtual void outputAvailable() {}

    /** The amplifier input listed last could not be opened for the probe: on Windows an input
        opens for one program at a time, so another program (a music program) may hold it. */
    virtual void inputInUse (const std::string& name) { (void) name; }

    /** An amplifier the scan keeps: it answered the probe and its ports open. */
    virtual void amplifierFound (const FoundDevice& found) { (void) found; }
};
} // namespace device
