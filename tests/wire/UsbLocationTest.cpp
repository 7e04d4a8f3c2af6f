// Where an amplifier is plugged in: the rules that turn what each system says into one location
// per USB device, tested with paths recorded from the systems and a stand-in device tree.

#include "platform/UsbLocation.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/** A device tree given as a table, the way the configuration manager shows it. */
class TableTree final : public platform::DeviceTree
{
public:
    struct Node
    {
        std::string parent;
        std::vector<std::string> locationPaths;
    };

    std::map<std::string, std::string> interfaces; ///< interface path -> node
    std::map<std::string, Node> nodes;

    std::optional<std::string> nodeOfInterface (const std::string& path) const override
    {
        const auto found = interfaces.find (path);
        return found != interfaces.end() ? std::optional<std::string> (found->second) : std::nullopt;
    }

    std::optional<std::string> parentOf (const std::string& node) const override
    {
        const auto found = nodes.find (node);
        return found != nodes.end() && ! found->second.parent.empty() ? std::optional<std::string> (found->second.parent) : std::nullopt;
    }

    std::vector<std::string> locationPathsOf (const std::string& node) const override
    {
        const auto found = nodes.find (node);
        return found != nodes.end() ? found->second.locationPaths : std::vector<std::string> {};
    }
};

const std::string midiInterface = "{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global";

/** Two amplifiers of one model on two sockets of one controller, the first also as it came back
    in update mode under another product ID, and a MIDI keyboard behind a hub. */
TableTree recordedTree()
{
    TableTree tree;
    const std::string controller = "PCI\\VEN_8086&DEV_A36D&SUBSYS_86941043&REV_10\\3&11583659&0&A0";
    const std::string rootHub = "USB\\ROOT_HUB30\\4&2F0D4E58&0";
    tree.nodes[controller] = { "HTREE\\ROOT\\0", { "PCIROOT(0)#PCI(1400)" } };
    tree.nodes[rootHub] = { controller, { "PCIROOT(0)#PCI(1400)#USBROOT(0)" } };

    const auto amplifier = [&] (const std::string& productId, const std::string& port, const std::string& functionInstance)
    {
        const auto device = "USB\\VID_1209&PID_" + productId + "\\5&3C0F&0&" + port;
        const auto function = "USB\\VID_1209&PID_" + productId + "&MI_01\\7&" + functionInstance + "&0&0001";
        tree.nodes[device] = { rootHub, { "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(" + port + ")" } };
        tree.nodes[function] = { device, { "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(" + port + ")#USBMI(1)" } };
        tree.interfaces["\\\\?\\usb#vid_1209&pid_" + productId + "&mi_01#7&" + functionInstance + "&0&0001#" + midiInterface] = function;
    };

    amplifier ("0001", "3", "2a4b3c5d");
    amplifier ("0002", "3", "1b2c3d4e"); // the same socket, re-enumerated in update mode
    amplifier ("0001", "4", "77aa1234");

    // A keyboard on port 2 of a hub on socket 1; its function node has no location path.
    const std::string hub = "USB\\VID_05E3&PID_0610\\5&3A1B&0&1";
    const std::string keyboard = "USB\\VID_0763&PID_2001\\6&BEEF&0&2";
    const std::string keyboardFunction = "USB\\VID_0763&PID_2001&MI_00\\7&CAFE&0&0000";
    tree.nodes[hub] = { rootHub, { "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(1)" } };
    tree.nodes[keyboard] = { hub, { "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(1)#USB(2)" } };
    tree.nodes[keyboardFunction] = { keyboard, {} };
    tree.interfaces["\\\\?\\usb#vid_0763&pid_2001&mi_00#7&cafe&0&0000#" + midiInterface] = keyboardFunction;

    // A software synthesizer: no USB port anywhere above it.
    tree.nodes["SWD\\MMDEVAPI\\MIDII_SYNTH"] = { controller, { "PCIROOT(0)#PCI(1400)#SYNTH" } };
    tree.interfaces["\\\\?\\swd#mmdevapi#midii_synth#" + midiInterface] = "SWD\\MMDEVAPI\\MIDII_SYNTH";
    return tree;
}
} // namespace

TEST (UsbLocation, AWindowsMidiInterfaceIsLocatedAtItsUsbDevicesSocketWhateverItsProductId)
{
    const auto tree = recordedTree();
    const struct
    {
        std::string interfacePath;
        std::string location;
    } cases[] = {
        { "\\\\?\\usb#vid_1209&pid_0001&mi_01#7&2a4b3c5d&0&0001#" + midiInterface, "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)" },
        { "\\\\?\\usb#vid_1209&pid_0002&mi_01#7&1b2c3d4e&0&0001#" + midiInterface, "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)" },
        { "\\\\?\\usb#vid_1209&pid_0001&mi_01#7&77aa1234&0&0001#" + midiInterface, "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)" },
        { "\\\\?\\usb#vid_0763&pid_2001&mi_00#7&cafe&0&0000#" + midiInterface, "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(1)#USB(2)" },
        { "\\\\?\\swd#mmdevapi#midii_synth#" + midiInterface, "" },
        { "\\\\?\\usb#vid_dead&pid_beef#gone#" + midiInterface, "" }, // unplugged since it was listed
        { "Orvik GO", "" },    // Wine: the device's name, no interface path
        { "Orvik GO-2", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (platform::usbLocationFromInterfacePath (c.interfacePath, tree), c.location) << c.interfacePath;
}

TEST (UsbLocation, AWalkUpATreeThatLoopsEnds)
{
    TableTree tree;
    tree.interfaces["\\\\?\\loop#" + midiInterface] = "A";
    tree.nodes["A"] = { "B", { "ACPI(_SB_)#A" } };
    tree.nodes["B"] = { "A", { "ACPI(_SB_)#B" } };

    EXPECT_EQ (platform::usbLocationFromInterfacePath ("\\\\?\\loop#" + midiInterface, tree), "");
}

TEST (UsbLocation, ASoundCardIsLocatedAtTheUsbDeviceItsSysfsPathLiesUnder)
{
    const struct
    {
        const char* resolvedPath;
        const char* location;
    } cases[] = {
        { "/sys/devices/platform/dummy_hcd.0/usb1/1-1/1-1:1.0/sound/card1", "usb1/1-1" },
        { "/sys/devices/platform/dummy_hcd.1/usb2/2-1/2-1:1.0/sound/card2", "usb2/2-1" },
        { "/sys/devices/pci0000:00/0000:00:14.0/usb3/3-2/3-2.4/3-2.4:1.1/sound/card3", "usb3/3-2/3-2.4" },
        { "/sys/devices/pci0000:00/0000:00:1f.3/sound/card0", "" },        // a card on the board
        { "/sys/devices/pci0000:00/0000:00:14.0/usb3/sound/card9", "" },   // the bus, no device
        { "/sys/devices/virtual/sound/card5", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (platform::usbLocationFromSysfsPath (c.resolvedPath), c.location) << c.resolvedPath;
}

TEST (UsbLocation, OnlyASequencerIdentifierNamesAClient)
{
    EXPECT_EQ (platform::sequencerClientOfIdentifier ("24-0"), 24);
    EXPECT_EQ (platform::sequencerClientOfIdentifier ("130-3"), 130);

    for (const char* other : { "", "24", "24-", "-0", "Orvik GO", "24-0-1", "x24-0", "99999999-0" })
        EXPECT_EQ (platform::sequencerClientOfIdentifier (other), std::nullopt) << other;
}
