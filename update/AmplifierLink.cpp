#include "update/AmplifierLink.h"

#include "device/DeviceManager.h"
#include "update/UpdateSteps.h"

#include <juce_events/juce_events.h>

#include <utility>

namespace update
{
int AmplifierLink::scan()
{
    return manager->scan();
}

bool AmplifierLink::scanAndConnectFirst (const std::function<void (int found)>& onScanned)
{
    return manager->scanAndConnectFirst (onScanned) != nullptr;
}

bool AmplifierLink::isConnected() const
{
    return manager->currentDevice() != nullptr;
}

void AmplifierLink::disconnect()
{
    manager->disconnect();
}

void AmplifierLink::startMonitoring()
{
    manager->startMonitoring();
}

void AmplifierLink::stopMonitoring()
{
    manager->stopMonitoring();
}

void AmplifierLink::onAmplifiersChanged (std::function<void()> callback)
{
    manager->setDevicesChangedCallback ([callback = std::move (callback)] (device::DeviceManager*)
                                        {
                                            if (callback)
                                                callback();
                                        });
}

void AmplifierLink::setMayBeInUpdateMode (bool inUpdateMode)
{
    JUCE_ASSERT_MESSAGE_THREAD
    mayBeInUpdateModeFlag = inUpdateMode;
    flagIsAbout = manager->currentDeviceShared();
}

void AmplifierLink::leaveUpdateModeIfSafe()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // An amplifier in update mode may hold half an image; only a verified update may start it.
    // Another amplifier connected since the flag was set has not been asked at all.
    const auto current = manager->currentDeviceShared();

    if (! mayBeInUpdateModeFlag && current != nullptr && current == flagIsAbout.lock())
        update::leaveUpdateMode (*current);
}
} // namespace update
