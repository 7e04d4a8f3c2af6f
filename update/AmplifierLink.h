#pragma once

#include <functional>
#include <memory>

namespace device
{
class AmplifierDevice;
class DeviceManager;
}

namespace update
{
/** The window's one way to the amplifier: finding it, connecting to it, monitoring the MIDI ports
    for amplifiers that come and go, letting it go, and the farewell "SetFwStatus" 1 that makes it
    leave update mode.

    It also remembers whether the connected amplifier is, or may be, in update mode with a flash
    that may hold part of an image (found so by the identification, or left so by an update run
    that did not end verified). Such an amplifier is never told to run its firmware: only a
    verified update may start it.

    Every call goes to the window's device manager, whose own locks make the calls safe from the
    threads named below. A copy goes to the same manager, which must outlive every copy. */
class AmplifierLink
{
public:
    explicit AmplifierLink (device::DeviceManager& managerToUse) : manager (&managerToUse) {}

    /** Runs one discovery and returns how many amplifiers answered. A background task's thread:
        the discovery hands port work to the message thread and waits for it. */
    int scan();

    /** Runs one discovery and connects to the first amplifier found
        (DeviceManager::scanAndConnectFirst); onScanned (may be empty) hears how many were found
        first. True when that gave a current amplifier; an amplifier found but not opened leaves
        none. Any thread the message thread is not waiting for. */
    bool scanAndConnectFirst (const std::function<void (int found)>& onScanned = {});

    /** True when there is a current amplifier. */
    bool isConnected() const;

    /** Lets go of the current amplifier (closes its ports). */
    void disconnect();

    /** Polls the MIDI ports every 2 s; a change in the set of amplifiers calls the callback set
        with onAmplifiersChanged, on the message thread. */
    void startMonitoring();
    void stopMonitoring();

    /** The callback of startMonitoring. It outlives this object: capture nothing that may go first. */
    void onAmplifiersChanged (std::function<void()> callback);

    /** See the class comment: said of the amplifier connected now. A verified update clears it.
        Message thread. */
    void setMayBeInUpdateMode (bool inUpdateMode);

    /** "SetFwStatus" 1 to the current amplifier, if there is one: it leaves update mode and runs
        its firmware again. Sent only to the very connection the last setMayBeInUpdateMode spoke
        of, and only when it said the amplifier was safe to start: an amplifier connected since
        has not been asked (see the class comment). Message thread. */
    void leaveUpdateModeIfSafe();

    /** The device manager behind the link, for the update steps, the run and the identification. */
    device::DeviceManager& devices() const { return *manager; }

private:
    device::DeviceManager* manager;
    bool mayBeInUpdateModeFlag = false;                      // message thread
    std::weak_ptr<device::AmplifierDevice> flagIsAbout;     // the connection the flag was said of; message thread
};
} // namespace update
