#include "device/PortMatching.h"

#include <algorithm>

namespace device
{
PortName portNameAt (const PortList& list, int index)
{
    if (index < 0 || index >= static_cast<int> (list.size()))
        return {};

    PortName port { list[static_cast<size_t> (index)].name, 0 };

    for (int i = 0; i < index; ++i)
        port.occurrence += list[static_cast<size_t> (i)].name == port.name ? 1 : 0;

    return port;
}

std::string modelPortName (const std::string& portName)
{
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    auto name = portName;

    // Windows' own mark for a second device of one name: "2- Orvik GO".
    if (const auto dash = name.find ("- "); dash != std::string::npos && dash > 0
        && std::all_of (name.begin(), name.begin() + static_cast<std::ptrdiff_t> (dash), isDigit))
        name.erase (0, dash + 2);

    // JUCE's when WinMM reports two equal names: "Orvik GO-2".
    if (const auto dash = name.rfind ('-'); dash != std::string::npos && dash > 0 && dash + 1 < name.size()
        && std::all_of (name.begin() + static_cast<std::ptrdiff_t> (dash) + 1, name.end(), isDigit))
        name.erase (dash);

    return name;
}

int findPort (const PortList& list, const PortName& port)
{
    if (port.name.empty())
        return -1;

    int seen = 0;

    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == port.name && seen++ == port.occurrence)
            return static_cast<int> (i);

    return -1;
}

int countCandidatePorts (const PortList& list, const std::string& name, const std::string& usbLocation)
{
    if (name.empty())
        return 0;

    const auto model = modelPortName (name);

    return static_cast<int> (std::count_if (list.begin(), list.end(), [&] (const ListedPort& listed)
    {
        const bool couldBeIt = usbLocation.empty() || listed.usbLocation.empty() || listed.usbLocation == usbLocation;
        return couldBeIt && modelPortName (listed.name) == model;
    }));
}

int locatePort (const PortList& list, const PortName& port, const std::string& usbLocation)
{
    if (usbLocation.empty())
        return findPort (list, port);

    if (port.name.empty())
        return -1;

    const auto model = modelPortName (port.name);
    int found = -1;

    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].usbLocation != usbLocation || modelPortName (list[i].name) != model)
            continue;

        if (found >= 0)
            return -1; // two of the model at one place: not one amplifier's pair of ports

        found = static_cast<int> (i);
    }

    return found;
}

std::string locationOfPair (const ListedPort& input, const ListedPort& output)
{
    return input.usbLocation == output.usbLocation ? input.usbLocation : std::string();
}
} // namespace device
