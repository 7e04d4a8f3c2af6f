#include "update/AmplifierLink.h"

#include "device/DeviceManager.h"
#include "update/UpdateSteps.h"

#include <utility>

int AmplifierLink::scan()
{
    return qm::DeviceManager::getInstance().scan();
}

bool AmplifierLink::hasFoundAmplifier() const
{
    return ! qm::DeviceManager::getInstance().getFoundDevices().empty();
}

void AmplifierLink::connectFirstFound()
{
    qm::DeviceManager::getInstance().connectFirstFound();
}

void AmplifierLink::letGo()
{
    updatesteps::letGoOfAmplifier();
}

void AmplifierLink::startWatching()
{
    qm::DeviceManager::getInstance().startMonitoring();
}

void AmplifierLink::stopWatching()
{
    qm::DeviceManager::getInstance().stopMonitoring();
}

void AmplifierLink::onAmplifiersChanged (std::function<void()> callback)
{
    qm::DeviceManager::getInstance().setDevicesChangedCallback ([callback = std::move (callback)] (qm::DeviceManager*)
                                                                {
                                                                    if (callback)
                                                                        callback();
                                                                });
}

void AmplifierLink::leaveUpdateModeIfSafe()
{
    // An amplifier in update mode may hold half an image; only a verified update may start it.
    if (! mayBeInUpdateModeFlag)
        updatesteps::leaveUpdateMode();
}
