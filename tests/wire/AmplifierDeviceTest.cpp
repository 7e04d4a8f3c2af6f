// Reply slots, and the routing of received messages to them (the cutting into messages is
// protocol::SysexFramer's, tested on its own).

#include "device/AmplifierDevice.h"
#include "protocol/CommandFrame.h"
#include "support/DeviceWithoutTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

using Bytes = std::vector<uint8_t>;
using testsupport::DeviceWithoutTransport;

namespace
{
// Copies the bytes of each call, so a test can compare them after the delivered buffer is gone.
// One message may be recorded in both lists.
class RecordingDelegate final : public device::UnroutedMessageListener
{
public:
    void handleDeviceMessage (const uint8_t* data, int length) override { messages.emplace_back (data, data + length); }
    void handleDeviceSysEx (const uint8_t* data, int length) override { sysEx.emplace_back (data, data + length); }

    std::vector<Bytes> messages, sysEx;
};

// The payload goes in raw, so the length is name plus payload plus two: "RetFwStatus" with one
// payload byte gives 11 + 1 + 2 = 14.
Bytes asciiMessage (const std::string& name, const Bytes& payload = {})
{
    Bytes bytes;
    bytes.push_back (0xF0);

    for (auto character : name)
        bytes.push_back (static_cast<uint8_t> (character));

    for (auto byte : payload)
        bytes.push_back (byte);

    bytes.push_back (0xF7);
    return bytes;
}

// Seven bytes hold a frame without payload. The index is not checked here, which lets a test build
// a well-formed frame for a slot that cannot exist, such as 64.
Bytes numberedFrame (uint8_t index, uint8_t kind = 0x03, uint8_t command = 0x11)
{
    Bytes bytes (7);
    protocol::buildCommandFrame (index, kind, command, nullptr, 0, bytes.data());
    return bytes;
}

/** Reads what is queued for slot without waiting long; empty when nothing is. */
Bytes readSlot (device::AmplifierDevice& device, int slot)
{
    Bytes buffer (1024);
    // A read that fails becomes length 0, so a timeout and an invalid slot both come back as an
    // empty vector.
    const auto length = device.read (slot, buffer.data(), static_cast<int> (buffer.size()), 20);
    buffer.resize (static_cast<size_t> (length.value_or (0)));
    return buffer;
}

void deliver (device::AmplifierDevice& device, const Bytes& bytes)
{
    device.onBytesReceived (bytes.data(), static_cast<int> (bytes.size()));
}
} // namespace

//==============================================================================
TEST (ReplySlots, AreHandedOutInRotationAfterTheDefaultSlot)
{
    DeviceWithoutTransport device;
    EXPECT_EQ (device.defaultSlot(), 0);

    // Slot 0 is the default and is never handed out, which leaves 1 to 63 for callers.
    for (int expected = 1; expected < 64; ++expected)
        ASSERT_EQ (device.allocateSlot(), expected);

    EXPECT_EQ (device.allocateSlot(), std::nullopt);

    // With all other slots taken, the rotation has to pass over them until it finds the one that
    // is free.
    device.releaseSlot (5);
    EXPECT_EQ (device.allocateSlot(), 5);
}

TEST (ReplySlots, AReleasedSlotIsNotReusedUntilTheRotationComesBack)
{
    DeviceWithoutTransport device;
    device.allocateSlot(); // 1
    device.allocateSlot(); // 2
    device.allocateSlot(); // 3

    // Slot 3 was handed out last, so the search goes on at 4 although 2 is free. Reusing 2 at once
    // could give its new holder a late reply meant for the former one.
    device.releaseSlot (2);
    EXPECT_EQ (device.allocateSlot(), 4);
}

TEST (ReplySlots, ReadingAnInvalidOrFreeSlotFailsAtOnce)
{
    DeviceWithoutTransport device;
    uint8_t buffer[16];

    // -1 and 64 lie just outside the range 0 to 63; 7 is inside it but was not allocated. The 500
    // ms limit, far below the 3000 ms timeout, shows that the read does not wait.
    for (int slot : { -1, 64, 7 })
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (device.read (slot, buffer, sizeof (buffer), 3000), std::nullopt) << slot;
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (500)) << slot;
    }

    device.releaseSlot (99); // ignored
}

TEST (ReplySlots, ReadingTimesOutWhenNothingArrives)
{
    DeviceWithoutTransport device;
    uint8_t buffer[16];
    const auto start = std::chrono::steady_clock::now();

    EXPECT_EQ (device.read (device.defaultSlot(), buffer, sizeof (buffer), 200), std::nullopt);
    // The 10 ms below the timeout allow for timer rounding. There is no upper limit, so a busy
    // machine cannot fail the test.
    EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (190));
}

TEST (ReplySlots, AReaderWaitingOnASlotGetsAMessageDeliveredLater)
{
    DeviceWithoutTransport device;
    const auto slot = device.allocateSlot().value();
    const auto frame = numberedFrame (static_cast<uint8_t> (slot));

    // The delay gives the read time to start waiting before the message arrives. The lambda holds
    // device and frame by reference, so the thread must end before they do.
    std::thread inputThread ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        deliver (device, frame);
    });

    uint8_t buffer[64];
    const auto length = device.read (slot, buffer, sizeof (buffer), 3000);
    // Joined before the assertion below: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable terminates the program.
    inputThread.join();

    ASSERT_EQ (length, 7);
    EXPECT_EQ (Bytes (buffer, buffer + *length), frame);
}

TEST (ReplySlots, AMessageLongerThanTheReadersBufferIsDroppedNotCutAndTheReadGoesOn)
{
    DeviceWithoutTransport device;
    // 9 + 100 + 2 = 111 bytes, too long for the 32-byte buffer used below.
    deliver (device, asciiMessage ("RetFwInfo", Bytes (100, 0x11)));
    deliver (device, asciiMessage ("RetFwStatus", { 0x01 }));

    // The guard lies directly behind the buffer, so a write past the 32 bytes would change its
    // 0xAA values.
    struct
    {
        uint8_t buffer[32] = {};
        uint8_t guard[8] = { 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA };
    } memory;

    // The long one is passed over; the read returns the next message, which fits.
    ASSERT_EQ (device.read (0, memory.buffer, sizeof (memory.buffer), 100), 14);
    EXPECT_EQ (Bytes (memory.buffer, memory.buffer + 14), asciiMessage ("RetFwStatus", { 0x01 }));
    EXPECT_EQ (memory.guard[0], 0xAA);
    // Nothing is left: the long message was removed from the queue and is not kept for a reader
    // with a larger buffer.
    EXPECT_EQ (device.read (0, memory.buffer, sizeof (memory.buffer), 100), std::nullopt);
}

//==============================================================================
TEST (Routing, BootloaderRepliesGoToTheDefaultSlot)
{
    DeviceWithoutTransport device;

    for (const auto* name : { "RetFwStatus", "RetFwInfo", "RetBattStatus", "RetWriteFlash" })
    {
        // These replies carry no slot number, so the name alone decides where they go.
        deliver (device, asciiMessage (name, { 0x01 }));
        EXPECT_EQ (readSlot (device, 0), asciiMessage (name, { 0x01 })) << name;
    }
}

TEST (Routing, TheShortestBootloaderReplyIsTheNameAlone)
{
    DeviceWithoutTransport device;
    RecordingDelegate delegate;
    device.setEventDelegate (&delegate);

    deliver (device, asciiMessage ("RetFwStatus")); // 13 bytes: taken
    EXPECT_EQ (readSlot (device, 0).size(), 13u);

    // One byte shorter: the name does not fit and the message is not a reply.
    deliver (device, Bytes { 0xF0, 'R', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 0xF7 });
    EXPECT_TRUE (readSlot (device, 0).empty());
    EXPECT_EQ (delegate.messages.size(), 1u);
}

TEST (Routing, NumberedFramesGoToTheSlotOfTheirIndex)
{
    DeviceWithoutTransport device;
    const auto slot = device.allocateSlot().value();

    deliver (device, numberedFrame (static_cast<uint8_t> (slot)));
    EXPECT_EQ (readSlot (device, slot), numberedFrame (static_cast<uint8_t> (slot)));
    EXPECT_TRUE (readSlot (device, 0).empty());
}

// Index 7 is a possible slot that nobody holds. Its frame is dropped without telling the delegate,
// unlike a frame for 64, which the delegate does get.
TEST (Routing, AFrameForAnUnreservedSlotIsDiscarded)
{
    DeviceWithoutTransport device;
    RecordingDelegate delegate;
    device.setEventDelegate (&delegate);

    deliver (device, numberedFrame (7));

    uint8_t buffer[16];
    EXPECT_EQ (device.read (7, buffer, sizeof (buffer), 20), std::nullopt);
    EXPECT_TRUE (delegate.messages.empty());
}

TEST (Routing, EverythingElseGoesToTheDelegate)
{
    DeviceWithoutTransport device;
    RecordingDelegate delegate;
    device.setEventDelegate (&delegate);
    const auto slot = device.allocateSlot().value();

    // Changing byte 3 after the frame is built makes its content and its checksum disagree.
    auto badChecksum = numberedFrame (static_cast<uint8_t> (slot));
    badChecksum[3] = 0x11;

    deliver (device, badChecksum);
    // One past the last slot, 63.
    deliver (device, numberedFrame (64));
    deliver (device, { 0xB0, 0x07, 0x64 });
    deliver (device, { 0xC0, 0x05 });

    EXPECT_TRUE (readSlot (device, slot).empty()); // a wrong checksum never reaches a session
    ASSERT_EQ (delegate.messages.size(), 4u);
    EXPECT_EQ (delegate.messages[0], badChecksum);
    EXPECT_EQ (delegate.messages[2], (Bytes { 0xB0, 0x07, 0x64 }));
    // SysEx messages are reported through both methods, which is why these two are also among the
    // four counted above.
    EXPECT_EQ (delegate.sysEx.size(), 2u); // the two SysEx messages
}

TEST (Routing, WithoutADelegateUnroutedMessagesVanish)
{
    DeviceWithoutTransport device;
    deliver (device, { 0xB0, 0x07, 0x64 });
    EXPECT_TRUE (readSlot (device, 0).empty());
}
