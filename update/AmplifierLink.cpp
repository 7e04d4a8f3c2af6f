#include "update/AmplifierLink.h"

#include "device/DeviceManager.h"
#include "update/UpdateSteps.h"

#include <utility>

namespace update
{
int AmplifierLink::scan()
{
    return device::DeviceManager::getInstance().scan();
}

bool AmplifierLink::hasFoundAmplifier() const
{
    return ! device::DeviceManager::getInstance().getFoundDevices().empty();
}

void AmplifierLink::connectFirstFound()
{
    device::DeviceManager::getInstance().connectFirstFound();
}

bool AmplifierLink::scanAndConnectFirst()
{
    return update::connectFirstAmplifier();
}

bool AmplifierLink::isConnected() const
{
    return device::DeviceManager::getInstance().currentDevice() != nullptr;
}

void AmplifierLink::letGo()
{
    update::letGoOfAmplifier();
}

void AmplifierLink::startWatching()
{
    device::DeviceManager::getInstance().startMonitoring();
}

void AmplifierLink::stopWatching()
{
    device::DeviceManager::getInstance().stopMonitoring();
}

void AmplifierLink::onAmplifiersChanged (std::function<void()> callback)
{
    device::DeviceManager::getInstance().setDevicesChangedCallback ([callback = std::move (callback)] (device::DeviceManager*)
                                                                {
                                                                    if (callback)
                                                                        callback();
                                                                });
}

void AmplifierLink::leaveUpdateModeIfSafe()
{
    // An amplifier in update mode may hold half an image; only a verified update may start it.
    if (! mayBeInUpdateModeFlag)
        update::leaveUpdateMode();
}
} // namespace update
