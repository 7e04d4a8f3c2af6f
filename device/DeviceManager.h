#pragma once

#include "device/DeviceId.h"
#include "device/QmDevice.h"

#include <functional>
#include <memory>
#include <vector>

namespace qm
{
/** The single owner of the connected amplifier.

    Runs discoveries, hands out the identities found, opens one of them as the current
    device and, while monitoring, polls the MIDI input list every 2000 ms and reports when the
    set of amplifiers changes. Callers receive plain pointers and never delete the device.
    The manager has no lock of its own: use it from one thread at a time.
*/
class DeviceManager
{
public:
    using DevicesChangedCallback = std::function<void (DeviceManager*)>;

    static DeviceManager& getInstance();

    /** Runs one discovery and returns the number of amplifiers found. Prints the input names. */
    int scan();

    /** The identities found by the last discovery, in the order they answered. */
    std::vector<qmhw::DeviceId> getDevices() const;

    /** Makes the amplifier with this identity the current device and opens it.
        Returns the device, or null when it could not be opened (then there is none). */
    qmhw::QmDevice* connect (const qmhw::DeviceId& id);

    qmhw::QmDevice* currentDevice() const;

    /** Closes and deletes the current device, if any. */
    void disconnect();

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const;

    /** Called on the message thread when monitoring sees the set of amplifiers change. */
    void setDevicesChangedCallback (DevicesChangedCallback callback);

    /** Polling period while monitoring. */
    static constexpr int monitoringIntervalMs = 2000;

    ~DeviceManager();

private:
    DeviceManager();

    class Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace qm
