#include "platform/UsbLocation.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace platform
{
namespace
{
    bool isDigits (const std::string& text, size_t from, size_t to)
    {
        return from < to && std::all_of (text.begin() + static_cast<std::ptrdiff_t> (from), text.begin() + static_cast<std::ptrdiff_t> (to),
                                         [] (unsigned char c) { return std::isdigit (c) != 0; });
    }

    std::vector<std::string> split (const std::string& text, char separator)
    {
        std::vector<std::string> pieces;
        std::string piece;
        std::istringstream stream (text);

        while (std::getline (stream, piece, separator))
            pieces.push_back (piece);

        return pieces;
    }

    /** "usb1": a bus's root hub. */
    bool isRootHub (const std::string& name)
    {
        return name.size() > 3 && name.compare (0, 3, "usb") == 0 && isDigits (name, 3, name.size());
    }

    /** "1-1", "2-1.4": a USB device by its bus and ports; its interfaces ("1-1:1.0") are not. */
    bool isUsbDevice (const std::string& name)
    {
        const auto dash = name.find ('-');

        if (dash == std::string::npos || ! isDigits (name, 0, dash))
            return false;

        for (const auto& port : split (name.substr (dash + 1), '.'))
            if (! isDigits (port, 0, port.size()))
                return false;

        return name.back() != '.';
    }

    /** "USB(3)": the last element of a location path that ends at a USB port. */
    bool endsAtUsbPort (const std::string& locationPath)
    {
        const auto hash = locationPath.rfind ('#');
        const auto last = hash == std::string::npos ? locationPath : locationPath.substr (hash + 1);
        return last.size() > 5 && last.compare (0, 4, "USB(") == 0 && last.back() == ')' && isDigits (last, 4, last.size() - 1);
    }
} // namespace

std::string usbLocationFromSysfsPath (const std::string& resolvedPath)
{
    const auto names = split (resolvedPath, '/');
    std::string location;

    for (const auto& name : names)
    {
        if (isRootHub (name))
            location = name;
        else if (! location.empty() && isUsbDevice (name))
            location += "/" + name;
        else if (! location.empty())
            break;
    }

    // A root hub alone is the bus, not a device plugged into it.
    return location.find ('/') == std::string::npos ? std::string() : location;
}

std::optional<int> sequencerClientOfIdentifier (const std::string& systemIdentifier)
{
    const auto dash = systemIdentifier.find ('-');

    if (dash == std::string::npos || ! isDigits (systemIdentifier, 0, dash)
        || ! isDigits (systemIdentifier, dash + 1, systemIdentifier.size()) || dash > 5)
        return std::nullopt;

    return std::stoi (systemIdentifier.substr (0, dash));
}

std::string usbLocationFromInterfacePath (const std::string& interfacePath, const DeviceTree& tree)
{
    // "\\?\USB#VID_1209&PID_0001&MI_01#7&2a4b3c5d&0&0001#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\global"
    if (interfacePath.compare (0, 4, "\\\\?\\") != 0)
        return {};

    auto node = tree.nodeOfInterface (interfacePath);

    // A USB function lies a few levels below its device at most; the bound keeps a strange tree
    // from being walked for long.
    for (int depth = 0; node && depth < 8; ++depth)
    {
        for (const auto& path : tree.locationPathsOf (*node))
            if (endsAtUsbPort (path))
                return path;

        node = tree.parentOf (*node);
    }

    return {};
}
} // namespace platform
