#pragma once

#include "device/DeviceId.h"
#include "device/ReplyQueue.h"
#include "protocol/ReceivedMessage.h"
#include "protocol/SysexFramer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace device
{
/** Receives the messages that no reply slot takes. */
class UnroutedMessageListener
{
public:
    virtual ~UnroutedMessageListener() = default;

    /** Every unrouted message. */
    virtual void handleDeviceMessage (const uint8_t* data, int length) = 0;

    /** Called before handleDeviceMessage for each unrouted message that starts with F0
        and ends in a non-zero byte. */
    virtual void handleDeviceSysEx (const uint8_t* data, int length) = 0;
};

/** What the system's MIDI port lists show of the ports an amplifier is opened by. */
struct ListedPorts
{
    int inputs = 0;   ///< input ports that could be the amplifier's input: its model's, not at another known location
    int outputs = 0;  ///< output ports that could be its output

    /** Both of its ports are listed: it can be opened. */
    bool present() const noexcept { return inputs > 0 && outputs > 0; }

    /** Neither of its ports is listed. */
    bool gone() const noexcept { return inputs == 0 && outputs == 0; }

    /** Another port could be one of its ports: two amplifiers of one model, which nothing the
        bootloader says can tell apart, and at least one of them where the system does not tell
        where it is plugged in. */
    bool ambiguous() const noexcept { return inputs > 1 || outputs > 1; }
};

/** The amplifier as the sessions see it: send one complete message, read replies from slots.

    The transport hands received bytes to onBytesReceived (on its input thread); they are cut
    into messages and routed: bootloader replies ("RetFwStatus" and its kin) to the default
    slot, numbered command frames to the slot named by their index byte. Everything else goes
    to the event delegate, if any.

    Threads: open() and close() belong to the device's owner, one call at a time; a transport
    whose ports need the message thread hands that work to it (see MidiAmplifierDevice).
    send(), read(), allocateSlot() and releaseSlot() may be called from any thread, also while
    the owner closes the device (a send then fails, a read waits out its time-out); a read's
    wait holds no lock that a send, a close or the input thread needs.
*/
class AmplifierDevice
{
public:
    static constexpr int numSlots = 64;

    AmplifierDevice();
    virtual ~AmplifierDevice();

    AmplifierDevice (const AmplifierDevice&) = delete;
    AmplifierDevice& operator= (const AmplifierDevice&) = delete;

    /** Opens the transport; true when it can send and receive. The owner's thread. */
    virtual bool open() = 0;

    /** Closes the transport; sends fail until the next open. The owner's thread; safe while
        other threads send or read. */
    virtual void close() = 0;
    virtual const DeviceId* deviceId() const { return nullptr; }

    /** Where the amplifier is plugged in (see platform::usbLocationOfMidiPort); empty when the
        system does not tell, and for a transport without one. */
    virtual std::string usbLocation() const { return {}; }

    /** Looks at the system's port lists now: how many ports could be this amplifier's ports.
        A transport without port lists reports one of each. Any thread; may wait for the
        message thread. */
    virtual ListedPorts listPorts() const { return { 1, 1 }; }

    /** Sends one complete message; true when the transport took all length bytes, false when
        it could not be sent (or there was nothing to send). */
    bool send (const uint8_t* data, int length);

    /** Takes the oldest message queued for slot into buffer (bufferSize bytes).

        Returns its length (0 at once for a null buffer), or nothing for a slot outside 0-63,
        an unreserved slot or a time-out (timeoutMs 0 waits without limit). A message longer
        than bufferSize is dropped, not cut, and the read waits on for the next one.
    */
    std::optional<int> read (int slot, uint8_t* buffer, int bufferSize, int timeoutMs);

    /** As read(), and sets reply to the bootloader reply the message was found to be when it
        was routed (ReplyName::none for any other message), so it is not looked at again. */
    std::optional<int> read (int slot, uint8_t* buffer, int bufferSize, int timeoutMs, protocol::ReplyName& reply);

    /** Reserves the next free slot in rotation; nothing when all 64 are taken. */
    std::optional<int> allocateSlot();

    /** Drops the slot's queue and anything still in it; other numbers are ignored. */
    void releaseSlot (int slot);

    /** The slot bootloader replies are routed to: reserved by the constructor, so every device
        has one. */
    int defaultSlot() const noexcept { return defaultSlotNumber; }

    void setEventDelegate (UnroutedMessageListener* delegate) noexcept { eventDelegate = delegate; }

    /** Appends received bytes and routes every complete message found in them, cut by
        protocol::SysexFramer::receivePathRules(). Called by the transport's input thread only. */
    void onBytesReceived (const uint8_t* data, int length);

    /** Routes one complete message to its slot queue or to the event delegate. */
    void dispatchMessage (const uint8_t* data, int length);

    /** Bytes waiting for the rest of their message (for tests). */
    size_t pendingByteCount() const noexcept { return framer.pendingByteCount(); }

protected:
    /** Hands one complete message to the transport; true when all length bytes went out. */
    virtual bool writeRaw (const uint8_t* data, int length) = 0;

    /** Empties every reply queue and the bytes waiting for the rest of a message, so that
        nothing that arrived before a re-open is read as an answer after it. Call only while
        no input delivers (before the transport's input starts). */
    void dropQueuedReplies();

private:
    std::shared_ptr<ReplyQueue> queueForSlot (int slot);

    std::array<std::shared_ptr<ReplyQueue>, numSlots> slots;
    protocol::SysexFramer framer { protocol::SysexFramer::receivePathRules() };
    std::mutex slotsMutex;
    static constexpr int defaultSlotNumber = 0;
    int lastSlot = defaultSlotNumber;
    UnroutedMessageListener* eventDelegate = nullptr;
};
} // namespace device
