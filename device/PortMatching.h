#pragma once

#include "device/DeviceId.h"

#include <string>

/** Which listed ports are an amplifier's, and which could be.

    An amplifier is found again after it re-enumerated by where it is plugged in, where the
    system tells (its USB location), else by its port names. Two amplifiers of one model carry
    one model name (see modelPortName) and look alike to everything the bootloader says; only
    their locations tell them apart, so where any location is unknown, a second port of the
    model means the updater cannot tell which one it is talking to.
*/
namespace device
{
/** The name of port number index in list, and which of the ports with that name it is. */
PortName portNameAt (const PortList& list, int index);

/** The name of a port without the marks a system adds to tell devices of one name apart:
    Windows' "2- " before it ("2- Orvik GO") and JUCE's "-2" after it ("Orvik GO-2", when the
    system reports two equal names). Two amplifiers of one model share it; on ALSA they share
    the very port name ("Orvik GO MIDI 1"). */
std::string modelPortName (const std::string& portName);

/** The position of port in list: the port.occurrence-th one carrying port.name; -1 when there
    are not that many. */
int findPort (const PortList& list, const PortName& port);

/** How many ports in list could be the amplifier whose port is called name and is plugged in at
    usbLocation: those carrying its model's name (whichever of the marked or unmarked names name
    itself is) at that location or at one the system does not tell; where usbLocation is unknown,
    every one carrying its model's name. */
int countCandidatePorts (const PortList& list, const std::string& name, const std::string& usbLocation);

/** The position of the amplifier's port in list. Where usbLocation is known: the one port of
    its model at that location, whatever mark its name carries now (-1 when there is none, or
    more than one); never a port at another location. Elsewhere: findPort. */
int locatePort (const PortList& list, const PortName& port, const std::string& usbLocation);

/** Where a device answering on input and output is plugged in: their location when both tell
    the same one; unknown otherwise. */
std::string locationOfPair (const ListedPort& input, const ListedPort& output);
} // namespace device
