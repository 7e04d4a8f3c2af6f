#pragma once

#include "device/DiscoveryListener.h"

namespace app
{
/** Says what a scan does in the console's fixed lines, to platform::reportLine: each input's
    name, then "Found MIDI IN device:NAME" for every input and "Start this MIDI input device"
    for each amplifier input listened on, "Found MIDI OUT device:NAME" for every output and
    "This MIDI Out device is available" for each amplifier output probed. Where each amplifier
    found is plugged in goes to the run's log only ("Amplifier on MIDI ports "IN" and "OUT":
    USB location usb1/1-1", or "unknown"). The window's runs hear the same. Any thread. */
class DiscoveryLines final : public device::DiscoveryListener
{
public:
    void scanStarted (const std::vector<std::string>& inputNames) override;
    void portListed (device::PortDirection direction, const std::string& name) override;
    void inputListening() override;
    void outputAvailable() override;
    void inputInUse (const std::string& name) override;
    void amplifierFound (const device::FoundDevice& found) override;
};
} // namespace app
