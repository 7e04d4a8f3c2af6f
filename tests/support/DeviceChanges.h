#pragma once

#include "device/DeviceManager.h"

#include <cstddef>

namespace testsupport
{
/** Listens to the device manager's reports of a changed amplifier list: counts them and keeps
    how many devices the last one saw. The fixture clears the callback before this goes. */
struct DeviceChangeRecorder
{
    explicit DeviceChangeRecorder (device::DeviceManager& manager)
    {
        manager.setDevicesChangedCallback ([this] (device::DeviceManager* owner) {
            ++changes;
            devicesAtLastChange = owner->getDevices().size();
        });
    }

    DeviceChangeRecorder (const DeviceChangeRecorder&) = delete;
    DeviceChangeRecorder& operator= (const DeviceChangeRecorder&) = delete;

    int changes = 0;
    size_t devicesAtLastChange = 99;
};
} // namespace testsupport
