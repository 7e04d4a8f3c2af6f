#include "device/DeviceManager.h"

#include "device/Discovery.h"
#include "device/MessageThread.h"
#include "device/MidiPortBackend.h"
#include "device/QmUsbMidiG1.h"

#include <iostream>

namespace qm
{
class DeviceManager::Impl : public juce::Timer
{
public:
    explicit Impl (DeviceManager& managerToNotify) : owner (managerToNotify) {}

    ~Impl() override { stopTimer(); }

    juce::StringArray fetchInputNames()
    {
        juce::StringArray names;
        qmhw::runOnMessageThread ([&] { names = qmhw::MidiPortBackend::get().getInputNames(); });
        return names;
    }

    void timerCallback() override
    {
        // An idle poll only lists the inputs; nothing is sent to any device.
        if (fetchInputNames() == knownInputNames)
            return;

        const auto count = owner.scan();
        const auto devices = owner.getDevices();

        if (static_cast<size_t> (count) == knownDevices.size() && devices == knownDevices)
            return;

        knownInputNames = fetchInputNames();
        knownDevices = devices;

        if (devicesChangedCallback)
            devicesChangedCallback (&owner);
    }

    std::unique_ptr<qmhw::QmDevice> device;
    std::vector<qmhw::DeviceId> knownDevices;
    juce::StringArray knownInputNames;
    DevicesChangedCallback devicesChangedCallback;
    DeviceManager& owner;
};

//==============================================================================
DeviceManager& DeviceManager::getInstance()
{
    static DeviceManager instance;
    return instance;
}

DeviceManager::DeviceManager() : impl (std::make_unique<Impl> (*this)) {}

DeviceManager::~DeviceManager()
{
    disconnect();
}

int DeviceManager::scan()
{
    impl->knownInputNames = impl->fetchInputNames();

    for (const auto& name : impl->knownInputNames)
        std::cout << name << std::endl;

    qmhw::discoverDevices();
    return static_cast<int> (qmhw::foundDevicesSnapshot().size());
}

std::vector<qmhw::DeviceId> DeviceManager::getDevices() const
{
    std::vector<qmhw::DeviceId> ids;

    for (const auto& found : qmhw::foundDevicesSnapshot())
        ids.push_back (found.id);

    return ids;
}

qmhw::QmDevice* DeviceManager::connect (const qmhw::DeviceId& id)
{
    impl->device = std::make_unique<qmhw::QmUsbMidiG1> (id);

    if (! impl->device->open())
        impl->device.reset();

    return impl->device.get();
}

qmhw::QmDevice* DeviceManager::currentDevice() const { return impl->device.get(); }

void DeviceManager::disconnect()
{
    if (impl->device != nullptr)
    {
        impl->device->close();
        impl->device.reset();
    }
}

void DeviceManager::startMonitoring() { impl->startTimer (monitoringIntervalMs); }
void DeviceManager::stopMonitoring() { impl->stopTimer(); }
bool DeviceManager::isMonitoring() const { return impl->isTimerRunning(); }

void DeviceManager::setDevicesChangedCallback (DevicesChangedCallback callback)
{
    impl->devicesChangedCallback = std::move (callback);
}
} // namespace qm
