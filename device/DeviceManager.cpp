#include "device/DeviceManager.h"

#include "device/Discovery.h"
#include "device/MessageThread.h"
#include "device/MidiPortBackend.h"
#include "device/MidiAmplifierDevice.h"

#include <mutex>
#include <optional>

namespace device
{
class DeviceManager::Impl : public juce::Timer
{
public:
    Impl (DeviceManager& managerToNotify, std::shared_ptr<MidiPortBackend> portsToUse, DiscoveryListener* listenerToTell)
        : owner (managerToNotify), ports (std::move (portsToUse)), listener (listenerToTell != nullptr ? *listenerToTell : quiet),
          discovery (ports, listener)
    {
    }

    ~Impl() override { stopTimer(); }

    juce::StringArray fetchInputNames() const
    {
        juce::StringArray names;
        device::runOnMessageThread ([&]
                                    {
                                        jassert (onMessageThreadOrWithoutOne());
                                        names = ports->getInputNames();
                                    });
        return names;
    }

    void timerCallback() override
    {
        JUCE_ASSERT_MESSAGE_THREAD

        // An idle poll only lists the inputs; nothing is sent to any device.
        if (fetchInputNames() == inputNames())
            return;

        const auto count = owner.scan();
        const auto devices = owner.getDevices();

        if (static_cast<size_t> (count) == knownDevices.size() && devices == knownDevices)
            return;

        setInputNames (fetchInputNames());
        knownDevices = devices;

        if (devicesChangedCallback)
            devicesChangedCallback (&owner);
    }

    juce::StringArray inputNames() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return knownInputNames;
    }

    void setInputNames (const juce::StringArray& names)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        knownInputNames = names;
    }

    std::shared_ptr<device::AmplifierDevice> getDevice() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return device;
    }

    /** The found amplifier the current device was opened on; empty while there is none. */
    std::optional<device::FoundDevice> connectedFound() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return device != nullptr ? deviceFound : std::nullopt;
    }

    /** Makes next, opened on found, the current device and returns the previous one (for the
        caller to close). */
    std::shared_ptr<device::AmplifierDevice> exchangeDevice (std::shared_ptr<device::AmplifierDevice> next,
                                                             std::optional<device::FoundDevice> found = std::nullopt)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::swap (device, next);
        deviceFound = std::move (found);
        return next;
    }

    // Message thread only (timer and callback).
    std::vector<device::DeviceId> knownDevices;
    DevicesChangedCallback devicesChangedCallback;
    DeviceManager& owner;

    const std::shared_ptr<MidiPortBackend> ports;
    DiscoveryListener quiet; // hears what nobody else is told
    DiscoveryListener& listener;
    device::Discovery discovery;

private:
    // Guards the fields below; taken last, after any discovery or slot lock, and held only to
    // copy or swap them.
    mutable std::mutex mutex;
    std::shared_ptr<device::AmplifierDevice> device;
    std::optional<device::FoundDevice> deviceFound;
    juce::StringArray knownInputNames;
};

//==============================================================================
DeviceManager::DeviceManager (std::shared_ptr<MidiPortBackend> ports, DiscoveryListener* listener)
    : impl (std::make_unique<Impl> (*this, std::move (ports), listener))
{
}

DeviceManager::~DeviceManager()
{
    // The monitoring timer is the message thread's (JUCE's own rule for timers).
    jassert (onMessageThreadOrWithoutOne());
    disconnect();
}

int DeviceManager::scan()
{
    const auto names = impl->fetchInputNames();
    impl->setInputNames (names);

    std::vector<std::string> listed;

    for (const auto& name : names)
        listed.push_back (name.toStdString());

    impl->listener.scanStarted (listed);

    // The connected amplifier's ports are open: discovery leaves them alone and keeps it found.
    impl->discovery.run (impl->connectedFound());
    return static_cast<int> (impl->discovery.found().size());
}

int DeviceManager::inputsInUseAtLastScan() const
{
    return impl->discovery.inputsInUse();
}

std::vector<device::DeviceId> DeviceManager::getDevices() const
{
    std::vector<device::DeviceId> ids;

    for (const auto& found : impl->discovery.found())
        ids.push_back (found.id);

    return ids;
}

std::vector<device::FoundDevice> DeviceManager::getFoundDevices() const
{
    return impl->discovery.found();
}

device::AmplifierDevice* DeviceManager::connect (const device::DeviceId& id)
{
    const auto found = impl->discovery.find (id);

    if (! found)
    {
        disconnect();
        return nullptr;
    }

    return connect (*found);
}

device::AmplifierDevice* DeviceManager::connect (const device::FoundDevice& found)
{
    // The previous device goes first, as deleting it would: its ports close before the new
    // device opens its own. A user still holding it keeps a closed device.
    if (auto previous = impl->exchangeDevice (nullptr))
        previous->close();

    // Opened before it becomes current, so nobody meets a half-opened device.
    std::shared_ptr<device::AmplifierDevice> next = std::make_shared<device::MidiAmplifierDevice> (found, impl->ports);

    if (! next->open())
        return nullptr;

    impl->exchangeDevice (next, found);
    return next.get();
}

device::AmplifierDevice* DeviceManager::scanAndConnectFirst (const std::function<void (int found)>& onScanned)
{
    const auto count = scan();

    if (onScanned)
        onScanned (count);

    const auto found = getFoundDevices();

    if (found.empty())
    {
        disconnect();
        return nullptr;
    }

    return connect (found.front());
}

device::AmplifierDevice* DeviceManager::currentDevice() const { return impl->getDevice().get(); }

std::shared_ptr<device::AmplifierDevice> DeviceManager::currentDeviceShared() const { return impl->getDevice(); }

void DeviceManager::disconnect()
{
    if (auto previous = impl->exchangeDevice (nullptr))
        previous->close();
}

void DeviceManager::startMonitoring()
{
    jassert (onMessageThreadOrWithoutOne());
    impl->startTimer (monitoringIntervalMs);
}

void DeviceManager::stopMonitoring()
{
    jassert (onMessageThreadOrWithoutOne());
    impl->stopTimer();
}

bool DeviceManager::isMonitoring() const { return impl->isTimerRunning(); }

void DeviceManager::setDevicesChangedCallback (DevicesChangedCallback callback)
{
    jassert (onMessageThreadOrWithoutOne());
    impl->devicesChangedCallback = std::move (callback);
}

juce::StringArray DeviceManager::inputNames() const { return impl->fetchInputNames(); }

void DeviceManager::setProbeWaitMs (int milliseconds) { impl->discovery.setProbeWaitMs (milliseconds); }
} // namespace device
