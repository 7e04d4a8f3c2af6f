#pragma once

#include "device/DeviceId.h"
#include "device/AmplifierDevice.h"
#include "device/DiscoveryListener.h"
#include "device/MidiPortBackend.h"

#include <functional>
#include <memory>
#include <vector>

namespace device
{
/** The owner of the connected amplifier. The application makes one (the window's, or a console
    run's) over the MIDI port backend it chose, and hands it down by reference; tests and the
    benchmark make their own. Each manager has its own discovery and its own current device.

    Runs discoveries, hands out the identities found, opens one of them as the current
    device and, while monitoring, polls the MIDI input list every 2000 ms and reports when the
    set of amplifiers changes.

    Ownership: the current device is shared. The manager holds one reference; code that uses the
    device for longer than one call on one thread (an update run, a session on a worker) takes its
    own with currentDeviceShared(), so a disconnect or a new connect on another thread only drops
    the manager's reference and never frees a device that is still in use. currentDevice() hands
    out a plain pointer for the message thread's short uses.

    Threads: the current device and the remembered port names are guarded by the manager's own
    lock, held only to read or swap them, never while a device is opened, closed or scanned (those
    need the message thread, which may itself be waiting for this lock). Scans still run one at a
    time (the discovery lock); monitoring is stopped before a worker scans. Monitoring, its
    callback and the destruction of the manager belong to the message thread (or to the only
    thread while no message manager exists).
*/
class DeviceManager
{
public:
    using DevicesChangedCallback = std::function<void (DeviceManager*)>;

    /** A manager that reaches the amplifiers through ports, which it shares with the devices it
        opens (a device may outlive the manager). listener, if given, hears every scan (see
        DiscoveryListener) and must outlive the manager. */
    explicit DeviceManager (std::shared_ptr<MidiPortBackend> ports, DiscoveryListener* listener = nullptr);
    ~DeviceManager();

    DeviceManager (const DeviceManager&) = delete;
    DeviceManager& operator= (const DeviceManager&) = delete;

    /** Runs one discovery and returns the number of amplifiers found. Tells the listener the
        input names before what the discovery does.

        The current device's ports are neither opened nor probed again: while both are listed
        it counts as found, with the identity and port names it was connected with. */
    int scan();

    /** How many amplifier inputs the last discovery could not open: another program may hold
        them (on Windows an input opens for one program at a time). */
    int inputsInUseAtLastScan() const;

    /** The identities found by the last discovery, in the order they answered. */
    std::vector<device::DeviceId> getDevices() const;

    /** The amplifiers found by the last discovery, with their ports, in the order they answered. */
    std::vector<device::FoundDevice> getFoundDevices() const;

    /** Makes the first found amplifier with this identity the current device and opens it.
        Returns the device, or null when it could not be opened (then there is none). */
    device::AmplifierDevice* connect (const device::DeviceId& id);

    /** Makes this found amplifier the current device and opens it (by its ports' names).
        Returns the device, or null when it could not be opened (then there is none). */
    device::AmplifierDevice* connect (const device::FoundDevice& found);

    /** The one way to the first amplifier: runs one discovery (scan), tells onScanned (may be
        empty) how many amplifiers it found, then connects to the first of them (see connect).
        Returns the device, or null when none was found or it could not be opened (then there is
        no current device). Any thread the message thread is not waiting for. */
    device::AmplifierDevice* scanAndConnectFirst (const std::function<void (int found)>& onScanned = {});

    /** The current device, or null. Valid until the next connect or disconnect; a thread that
        may outlive those holds currentDeviceShared() instead. */
    device::AmplifierDevice* currentDevice() const;

    /** The current device with a reference of the caller's own, or null. */
    std::shared_ptr<device::AmplifierDevice> currentDeviceShared() const;

    /** Closes the current device, if any, and drops the manager's reference to it; the object
        goes when its last user lets go. */
    void disconnect();

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const;

    /** Called on the message thread when monitoring sees the set of amplifiers change. */
    void setDevicesChangedCallback (DevicesChangedCallback callback);

    /** The names of the MIDI inputs as the backend lists them now, read on the message thread;
        nothing is opened or sent. */
    juce::StringArray inputNames() const;

    /** The longest a discovery's probe waits for its answer; one second (for real amplifiers)
        unless set. Tests over the emulator set less. */
    void setProbeWaitMs (int milliseconds);

    /** Polling period while monitoring. */
    static constexpr int monitoringIntervalMs = 2000;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace device
