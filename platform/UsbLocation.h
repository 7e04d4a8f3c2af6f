#pragma once

#include <optional>
#include <string>
#include <vector>

/** Where the device behind a MIDI port is plugged in.

    Two amplifiers of one model carry the same port names, and nothing the bootloader says tells
    them apart; the USB port each is plugged into does, and it stays the same when an amplifier
    drops off the bus and enumerates again in another mode (even under another product ID).
    A location is a text that names one USB device's place in the system's device tree; two
    ports with the same location belong to the same device. Where the system does not tell
    (virtual ports, a sequencer client of no sound card, Wine's MIDI driver), it is unknown:
    the empty text.
*/
namespace platform
{
/** The USB location of the device behind the system MIDI port with this identifier (JUCE's
    juce::MidiDeviceInfo::identifier), or empty when the system does not tell:
    - on Linux, the identifier names an ALSA sequencer client and port; the client's sound card
      lies in sysfs under its USB device, and the location is that device's path below the bus,
      such as "usb1/1-1" (see usbLocationFromSysfsPath);
    - on Windows, the identifier is the device-interface path the MIDI service reports, and the
      location is the configuration manager's location path of the USB device behind it, such as
      "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)" (see usbLocationFromInterfacePath).
    Never fails: anything it cannot read makes the location unknown. Any thread. */
std::string usbLocationOfMidiPort (const std::string& systemIdentifier);

//==============================================================================
// The rules behind it, apart from the system calls, so that each system's can be tested on any.

/** The USB device a sysfs device path lies under, as its path below the bus's root hub:
    "usb1/1-1" for "/sys/devices/platform/dummy_hcd.0/usb1/1-1/1-1:1.0/sound/card1", and
    "usb2/2-1/2-1.4" through a hub. Empty when the path lies under no USB device. */
std::string usbLocationFromSysfsPath (const std::string& resolvedPath);

/** The client number in an ALSA sequencer port identifier as JUCE writes it ("client-port",
    such as "24-0"); nothing when it is not one. */
std::optional<int> sequencerClientOfIdentifier (const std::string& systemIdentifier);

/** The Windows device tree as the configuration manager shows it: device nodes named by their
    instance identifiers ("USB\VID_1209&PID_0001&MI_01\7&2A4B3C5D&0&0001"). */
class DeviceTree
{
public:
    virtual ~DeviceTree() = default;

    /** The device node that offers the device interface at interfacePath. */
    virtual std::optional<std::string> nodeOfInterface (const std::string& interfacePath) const = 0;

    /** The node's parent; nothing at the root. */
    virtual std::optional<std::string> parentOf (const std::string& node) const = 0;

    /** The node's location paths ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)#USBMI(1)"); none
        when it has none. */
    virtual std::vector<std::string> locationPathsOf (const std::string& node) const = 0;
};

/** The location path of the USB device behind the device interface at interfacePath: the first
    location path, from the interface's own node up through its parents, that ends at a USB
    port ("...#USB(3)"), so that a composite device's function ("...#USB(3)#USBMI(1)") gives the
    device's. Empty for anything that is not an interface path (Wine names its MIDI devices by
    their names) or that lies under no USB port. */
std::string usbLocationFromInterfacePath (const std::string& interfacePath, const DeviceTree& tree);
} // namespace platform
