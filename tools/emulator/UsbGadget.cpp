/*
 * Builds a USB MIDI gadget in configfs, attaches it to a device controller and finds the sound
 * cards that appear on both sides. The folder tree is made once and survives an unbind, so
 * plugging again only writes the product ID and the controller name. Two flags track this: made
 * for the tree and bound for the attachment, and bind makes the tree itself when needed. The card
 * lookups read sysfs afresh at each call and give an empty result while the gadget is unbound.
 */
#include "tools/emulator/UsbGadget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace emulator
{
namespace
{
    namespace fs = std::filesystem;

    const std::string gadgetRoot = "/sys/kernel/config/usb_gadget";
    const std::string functionName = "midi.amp";
    const std::string configName = "c.1";
    const std::string english = "0x409";
    const std::string deviceControllerPrefix = "dummy_udc.";
    const std::string hostControllerPrefix = "/sys/devices/platform/dummy_hcd.";

    /** Writes one attribute in one write(), as configfs and sysfs want it; the system's reason on failure. */
    bool writeAttribute (const std::string& path, const std::string& value, std::string& error)
    {
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CLOEXEC);

        if (fd < 0)
        {
            error = "cannot open " + path + ": " + std::strerror (errno);
            return false;
        }

        const auto written = ::write (fd, value.data(), value.size());
        // Saved at once, because close may change errno.
        const auto writeError = errno;
        ::close (fd);

        // A short write sets no errno, so it is reported as EIO instead of whatever an earlier
        // call left there.
        if (written != static_cast<ssize_t> (value.size()))
        {
            error = "cannot write \"" + value + "\" to " + path + ": " + std::strerror (written < 0 ? writeError : EIO);
            return false;
        }

        return true;
    }

    bool makeFolder (const std::string& path, std::string& error)
    {
        // An existing folder counts as success, so a tree that is partly there can be completed.
        if (::mkdir (path.c_str(), 0755) == 0 || errno == EEXIST)
            return true;

        error = "cannot make " + path + ": " + std::strerror (errno);
        return false;
    }

    std::string hex (uint16_t value)
    {
        // Four hex digits after "0x" and the closing zero need 7 bytes; 0x00AB becomes "0x00ab".
        char text[8];
        std::snprintf (text, sizeof (text), "0x%04x", value);
        return text;
    }

    /** The number of an entry named prefix + digits, or -1. */
    int numberAfter (const std::string& name, const std::string& prefix)
    {
        // At least one digit must follow the prefix: for "usb", the name "usb3" gives 3, while
        // "usb" and "usbmon" give -1.
        if (name.size() <= prefix.size() || name.compare (0, prefix.size(), prefix) != 0)
            return -1;

        int number = 0;

        for (auto i = prefix.size(); i < name.size(); ++i)
        {
            if (std::isdigit (static_cast<unsigned char> (name[i])) == 0)
                return -1;

            number = number * 10 + (name[i] - '0');
        }

        return number;
    }

    /** The first sound card ("cardN") in folder/sound, or -1. */
    int soundCardIn (const fs::path& folder)
    {
        // With an error code the iterator does not throw on a missing folder but starts at its
        // end, so no sound folder simply means no card.
        std::error_code ignored;

        for (const auto& entry : fs::directory_iterator (folder / "sound", ignored))
            if (const auto card = numberAfter (entry.path().filename().string(), "card"); card >= 0)
                return card;

        return -1;
    }
} // namespace

// The folder name is derived from the controller, so gadgets on different controllers can exist
// side by side. Characters other than letters and digits become underscores: "dummy_udc.0" gives
// "orvik-dummy_udc_0".
UsbGadget::UsbGadget (UsbIdentity identity)
    : usb (std::move (identity))
{
    std::string name = "orvik-";

    for (auto c : usb.controller)
        name += std::isalnum (static_cast<unsigned char> (c)) != 0 ? c : '_';

    gadgetPath = gadgetRoot + "/" + name;
}

UsbGadget::~UsbGadget()
{
    unbind();
    remove();
}

bool UsbGadget::gadgetsAvailable()
{
    std::error_code ignored;
    return fs::is_directory (gadgetRoot, ignored);
}

bool UsbGadget::make (std::string& error)
{
    if (made)
        return true;

    if (! gadgetsAvailable())
    {
        error = "USB gadget: " + gadgetRoot + " is missing (load libcomposite and usb_f_midi and mount configfs; "
                "scripts/usb-gadget-machine.sh does)";
        return false;
    }

    // A gadget of this name still there belongs to an emulator that did not end cleanly.
    remove();

    const auto strings = gadgetPath + "/strings/" + english;
    const auto config = gadgetPath + "/configs/" + configName;
    const auto function = gadgetPath + "/functions/" + functionName;

    // The chain stops at the first step that fails, leaving that step's reason in error. The order
    // matters: a folder must exist before its attributes can be written, and the kernel creates
    // those attributes along with the folder. An empty serial number is skipped without failing
    // the chain.
    made = makeFolder (gadgetPath, error)
        && writeAttribute (gadgetPath + "/idVendor", hex (usb.vendorId), error)
        && makeFolder (strings, error)
        && writeAttribute (strings + "/manufacturer", "Orvik", error)
        && writeAttribute (strings + "/product", usb.product, error)
        && (usb.serialNumber.empty() || writeAttribute (strings + "/serialnumber", usb.serialNumber, error))
        && makeFolder (config, error)
        && makeFolder (function, error)
        && writeAttribute (function + "/in_ports", "1", error)
        && writeAttribute (function + "/out_ports", "1", error);

    // In configfs this link is what makes the function part of the configuration. It can be made
    // only after both folders exist.
    if (made && ::symlink (function.c_str(), (config + "/" + functionName).c_str()) != 0 && errno != EEXIST)
    {
        error = "cannot put the MIDI function into " + config + ": " + std::strerror (errno);
        made = false;
    }

    if (! made)
    {
        // Adds the prefix before tearing down; remove() keeps its own errors apart, so the first
        // reason survives. Whatever part of the tree was made is taken away again.
        error = "USB gadget: " + error;
        remove();
    }

    return made;
}

void UsbGadget::remove()
{
    // Taken down in the reverse order of making; each step may find nothing to do.
    std::string ignored;
    std::error_code exists;

    if (! fs::exists (gadgetPath, exists))
        return;

    // An empty line in UDC detaches the gadget from its controller, which has to happen before its
    // parts are taken away. Attribute files need no deleting, as configfs removes them with their
    // folder.
    writeAttribute (gadgetPath + "/UDC", "\n", ignored);
    ::unlink ((gadgetPath + "/configs/" + configName + "/" + functionName).c_str());
    ::rmdir ((gadgetPath + "/configs/" + configName + "/strings/" + english).c_str());
    ::rmdir ((gadgetPath + "/configs/" + configName).c_str());
    ::rmdir ((gadgetPath + "/functions/" + functionName).c_str());
    ::rmdir ((gadgetPath + "/strings/" + english).c_str());
    ::rmdir (gadgetPath.c_str());
    // Both flags are cleared together, so the next bind builds the tree anew.
    made = false;
    bound = false;
}

bool UsbGadget::bind (bool updateMode, std::string& error)
{
    if (bound)
        return true;

    // Does nothing when the tree is already there, as after an unbind.
    if (! make (error))
        return false;

    // The product ID can change only while the gadget is unbound, as a bootloader's does
    // between leaving the bus and coming back.
    const auto productId = updateMode && usb.updateModeProductId ? *usb.updateModeProductId : usb.productId;

    // The UDC write must come last, since it puts the gadget on the bus and the host may then read
    // the product ID. If either write fails, the tree stays and a later bind only repeats these
    // two writes.
    if (! writeAttribute (gadgetPath + "/idProduct", hex (productId), error)
        || ! writeAttribute (gadgetPath + "/UDC", usb.controller, error))
    {
        error = "USB gadget: " + error + " (is the device controller there and free? dummy_hcd num=N makes N)";
        return false;
    }

    bound = true;
    return true;
}

void UsbGadget::unbind()
{
    if (! bound)
        return;

    std::string ignored;
    writeAttribute (gadgetPath + "/UDC", "\n", ignored);
    // Only the attachment ends here; made stays true, so the next bind can use the same tree with
    // another product ID.
    bound = false;
}

// Gives the device's own side of the MIDI link, as opposed to the host's side found by hostSide().
// Card 2 gives "/dev/snd/midiC2D0"; the result is empty while unbound or when no card is found.
std::string UsbGadget::rawMidiDevicePath() const
{
    if (! bound)
        return {};

    // The gadget hangs below its controller's device: .../dummy_udc.0/gadget.0/sound/cardN.
    std::error_code ignored;

    for (const auto& entry : fs::directory_iterator ("/sys/class/udc/" + usb.controller + "/device", ignored))
    {
        if (entry.path().filename().string().rfind ("gadget", 0) != 0)
            continue;

        if (const auto card = soundCardIn (entry.path()); card >= 0)
            return "/dev/snd/midiC" + std::to_string (card) + "D0";
    }

    return {};
}

std::string UsbGadget::hostControllerPath() const
{
    // dummy_hcd joins each device controller dummy_udc.N to the host controller dummy_hcd.N.
    const auto index = numberAfter (usb.controller, deviceControllerPrefix);
    // For "dummy_udc.1" this gives "/sys/devices/platform/dummy_hcd.1". A controller of another
    // kind gives an empty path, and hostSide() then finds nothing.
    return index >= 0 ? hostControllerPrefix + std::to_string (index) : std::string();
}

UsbGadget::HostSide UsbGadget::hostSide() const
{
    // Returned unchanged when the gadget is unbound, the controller is of another kind or no card
    // has turned up.
    HostSide found;
    const auto controller = hostControllerPath();

    if (! bound || controller.empty())
        return found;

    // Root hub usbK, the device K-P on one of its ports, its interfaces K-P:C.I, the card below one.
    std::error_code ignored;

    for (const auto& hub : fs::directory_iterator (controller, ignored))
    {
        const auto hubName = hub.path().filename().string();

        if (numberAfter (hubName, "usb") < 0)
            continue;

        for (const auto& device : fs::directory_iterator (hub.path(), ignored))
        {
            const auto deviceName = device.path().filename().string();

            // Device names have a dash but no colon: "1-1" passes, while the root hub's own
            // interface "1-0:1.0" and entries such as "power" are left out.
            if (deviceName.find ('-') == std::string::npos || deviceName.find (':') != std::string::npos)
                continue;

            for (const auto& interface : fs::directory_iterator (device.path(), ignored))
            {
                // The colon is part of the comparison, so for device "1-1" only names like
                // "1-1:1.0" count as its interfaces.
                if (interface.path().filename().string().rfind (deviceName + ":", 0) != 0)
                    continue;

                // The first interface with a card ends the search. A device 1-1 on hub usb1 is
                // reported as "usb1/1-1" beside its card number.
                if (const auto card = soundCardIn (interface.path()); card >= 0)
                    return { card, hubName + "/" + deviceName };
            }
        }
    }

    return found;
}
} // namespace emulator
