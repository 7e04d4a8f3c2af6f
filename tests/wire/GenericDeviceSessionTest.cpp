/*
 * Runs request and reply sessions against a scripted device and checks the frames sent, the text
 * received and the result codes. A session's run reserves a slot, packs and sends its request,
 * waits up to timeoutMs for a frame in that slot and unpacks it into reply. The device's responder
 * gets each request and delivers the answer, so it must be set before run; without one the session
 * times out. Slots are state of the device, so the helpers count them, use them up or turn their
 * rotation before a session starts. The last two tests call the message objects directly, without
 * a device.
 */
#include "session/GenericDeviceSession.h"
#include "protocol/CommandFrame.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace wiretest;

namespace
{
/** Answers each request with a numbered frame of kind 0x03 in the request's slot. */
ScriptedDevice::Responder answerWith (Bytes payload, uint8_t kind = 0x03)
{
    // Payload and kind are captured by value because the responder is called after answerWith has
    // returned. Byte 5 of the request is its operation byte, 0x11 for the device name, and is
    // echoed in the answer.
    return [payload, kind] (ScriptedDevice& device, const Bytes& request)
    {
        uint8_t frame[protocol::frame::maxFrameSize];
        const auto length = protocol::buildCommandFrame (request[protocol::frame::indexOffset], kind, request[5],
                                                   payload.data(), static_cast<int> (payload.size()), frame);
        device.deliver (Bytes (frame, frame + length));
    };
}

/** Slots that can still be reserved (the reservations are given back afterwards). */
int freeSlotCount (device::AmplifierDevice& device)
{
    // The slots are held until the count is complete. Releasing each one at once would keep the
    // first loop supplied with free slots, and it would not end.
    std::vector<int> taken;

    while (const auto slot = device.allocateSlot())
        taken.push_back (*slot);

    for (auto slot : taken)
        device.releaseSlot (slot);

    return static_cast<int> (taken.size());
}

void takeAllSlots (device::AmplifierDevice& device)
{
    // The loop tests the optional and not the number in it, so slot 0 would not end it early. The
    // slots stay reserved.
    while (device.allocateSlot()) {}
}

/** Test messages whose pack or unpack always fails. */
class UnpackableMessage : public protocol::bootloader::PayloadValue<int>
{
public:
    // Returns without touching the output arguments, so the session has only the false result to
    // go by.
    bool pack (uint8_t*, int, uint8_t*&, int&) override { return false; }
    bool unpack (const uint8_t*, int) override { return false; }
};

using FailingRequestSession = session::GenericDeviceSession<session::SessionOperationCode<2, 0x11>, UnpackableMessage,
                                                       session::SessionOperationCode<3, 0x11>, protocol::bootloader::StdStringPacker>;
using FailingReplySession = session::GenericDeviceSession<session::SessionOperationCode<2, 0x11>, protocol::bootloader::EmptyPayload,
                                                     session::SessionOperationCode<3, 0x11>, UnpackableMessage>;

/** Turns the slot rotation so that the next slot handed out is wanted. */
void nextSlotWillBe (device::AmplifierDevice& device, int wanted)
{
    // Adding numSlots - 1 steps back by one without going negative: wanted 1 gives 0, and wanted 0
    // gives numSlots - 1.
    auto previous = (wanted + device::AmplifierDevice::numSlots - 1) % device::AmplifierDevice::numSlots;

    // The search must not wait for the default slot, so it goes one further back. If the default
    // is 0 and wanted is 1, the target becomes numSlots - 1.
    if (previous == device.defaultSlot())
        previous = (previous + device::AmplifierDevice::numSlots - 1) % device::AmplifierDevice::numSlots;

    // One full turn is the limit, so a number that does not come up ends in the failure below and
    // not in an endless loop.
    for (int i = 0; i < device::AmplifierDevice::numSlots; ++i)
    {
        const auto slot = device.allocateSlot();

        if (! slot)
            break;

        // Giving the slot back at once moves the rotation on while leaving every slot free for the
        // session under test.
        device.releaseSlot (*slot);

        if (*slot == previous)
            return;
    }

    // FAIL returns from the function it stands in, which must therefore return void. It ends this
    // helper only; the calling test is marked failed but carries on.
    FAIL() << "slot rotation never reached " << previous;
}
} // namespace

//==============================================================================
TEST (GenericDeviceSession, NameAndSerialRequestsAreEmptyFramesInTheReservedSlot)
{
    struct Case
    {
        const char* what;
        std::function<void (device::AmplifierDevice&)> run;
        int slot;
        Bytes expected;
    };

    const std::vector<Case> cases {
        { "device name in slot 1", [] (device::AmplifierDevice& d) { std::make_shared<session::DeviceNameSession>()->run (&d); },
          1, { 0xF0, 0x01, 0x01, 0x00, 0x02, 0x11, 0xF7 } },
        { "serial number in slot 2", [] (device::AmplifierDevice& d) { std::make_shared<session::SerialNumberSession>()->run (&d); },
          2, { 0xF0, 0x01, 0x02, 0x00, 0x02, 0x23, 0xF7 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedDevice device;
        // The slot number is the third byte of the frame, so the comparison with the whole
        // expected frame needs a known slot.
        nextSlotWillBe (device, c.slot);
        // An empty answer lets the session finish at once instead of waiting for its timeout.
        device.responder = answerWith ({});
        c.run (device);
        // A fatal check, because the next line reads the first element.
        ASSERT_EQ (device.sent.size(), 1u);
        EXPECT_EQ (device.sent[0], c.expected);
    }
}

TEST (GenericDeviceSession, TheDocumentedAnswerGivesTheTextAbc)
{
    ScriptedDevice device;
    // The answer below is fixed to slot 1 in its third byte, so the session has to be given that
    // slot or it would wait in vain.
    nextSlotWillBe (device, 1);
    device.responder = [] (ScriptedDevice& d, const Bytes&)
    {
        // The text is 0x61, 0x62, 0x63; the 0x00 in front of it does not become part of the
        // string.
        d.deliver ({ 0xF0, 0x01, 0x01, 0x60, 0x03, 0x11, 0x00, 0x61, 0x62, 0x63, 0xF7 });
    };

    auto session = std::make_shared<session::DeviceNameSession>();
    EXPECT_EQ (session->timeoutMs, 3000);
    const auto result = session->run (&device);
    ASSERT_TRUE (result.succeeded());
    EXPECT_EQ (session->reply.value, "abc");
    EXPECT_EQ (result.number(), 0);
    EXPECT_EQ (result.context, "");
}

TEST (GenericDeviceSession, TheAnswerPayloadBecomesTheTextWhole)
{
    struct Case
    {
        const char* what;
        Bytes payload;
        uint8_t kind;
        std::string expected;
    };

    // The string with zero bytes is built with its length of 4, since the constructor taking only
    // a pointer would stop after "A".
    const std::vector<Case> cases {
        { "empty payload", {}, 0x03, "" },
        { "zero bytes kept", { 'A', 0, 'B', 0 }, 0x03, std::string ("A\0B\0", 4) },
        { "other kind accepted", { 'K', '7', 'A', '0' }, 0x04, "K7A0" },
        { "high bytes", { 0xC3, 0xA9 }, 0x02, "\xC3\xA9" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedDevice device;
        device.responder = answerWith (c.payload, c.kind);
        auto session = std::make_shared<session::SerialNumberSession>();
        // The old text shows that a reply replaces the value: with the empty payload it has to
        // become "" and not stay as it was.
        session->reply.value = "previous";
        ASSERT_TRUE (session->run (&device).succeeded());
        EXPECT_EQ (session->reply.value, c.expected);
    }
}

TEST (GenericDeviceSession, AMissingDeviceOrSlotFailsWithItsCodeAndSendsNothing)
{
    auto session = std::make_shared<session::DeviceNameSession>();
    EXPECT_EQ (session->run (nullptr).number(), 8);

    ScriptedDevice device;
    // The slots remain taken during run, so the session finds none and stops before it sends.
    takeAllSlots (device);
    auto second = std::make_shared<session::DeviceNameSession>();
    EXPECT_EQ (second->run (&device).number(), 10);
    EXPECT_TRUE (device.sent.empty());
}

TEST (GenericDeviceSession, FailuresOfTheExchangeAreNoAnswerWithWhatWentWrongAndGiveTheSlotBack)
{
    // The context serves both as the expected text and as the trace label. A failed pack expects 0
    // frames because packing comes before sending; the other cases fail after their request went
    // out.
    struct Case
    {
        const char* context;
        std::function<session::OperationResult (ScriptedDevice&)> run;
        size_t framesSent;
    };

    const auto answerVerbatim = [] (Bytes frame)
    {
        return [frame] (ScriptedDevice& d, const Bytes& request)
        {
            // The captured frame is const inside the lambda, so a copy takes the slot of the
            // request. With the slot matching, the answer cannot be lost merely for being
            // addressed elsewhere.
            auto answer = frame;
            answer[protocol::frame::indexOffset] = request[protocol::frame::indexOffset];
            d.deliver (answer);
        };
    };

    const std::vector<Case> cases {
        { "Message pack failed", [] (ScriptedDevice& d) { return std::make_shared<FailingRequestSession>()->run (&d); }, 0 },
        { "Message unpack failed",
          [] (ScriptedDevice& d)
          {
              // The frame itself is well formed and reaches the session, so the failure comes from
              // unpack alone.
              d.responder = answerWith ({ 1, 2 });
              return std::make_shared<FailingReplySession>()->run (&d);
          },
          1 },
        { "Device reading timeout",
          [] (ScriptedDevice& d)
          {
              auto session = std::make_shared<session::SerialNumberSession>();
              // No responder is set here, so the wait runs to its end; 50 ms replaces the default
              // of 3000.
              session->timeoutMs = 50;
              return session->run (&d);
          },
          1 },
        // The documented "abc" answer with its checksum byte changed: the device drops it
        // before any slot sees it, so it reads as no answer.
        { "Device reading timeout",
          [answerVerbatim] (ScriptedDevice& d)
          {
              // The fourth byte is 0x61 where the accepted answer has 0x60. The slot byte 0x00 is
              // overwritten before delivery.
              d.responder = answerVerbatim ({ 0xF0, 0x01, 0x00, 0x61, 0x03, 0x11, 0x00, 0x61, 0x62, 0x63, 0xF7 });
              auto session = std::make_shared<session::DeviceNameSession>();
              session->timeoutMs = 50;
              return session->run (&d);
          },
          1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.context);
        ScriptedDevice device;
        // Counted before the run, so a slot the session kept would show as one fewer afterwards.
        const auto freeBefore = freeSlotCount (device);

        const auto result = c.run (device);
        // All cases share this code, and only the context tells them apart.
        EXPECT_EQ (result.code, session::ResultCode::noAnswer);
        EXPECT_EQ (result.context, c.context);
        EXPECT_EQ (device.sent.size(), c.framesSent);
        EXPECT_EQ (freeSlotCount (device), freeBefore);
    }
}

TEST (GenericDeviceSession, ASilentAmplifierTimesOutAfterThreeSecondsAndTheSlotIsFreeAgain)
{
    ScriptedDevice device;
    const auto freeBefore = freeSlotCount (device);
    auto session = std::make_shared<session::SerialNumberSession>();

    // The steady clock is not moved by changes to the system time. The accepted range runs from
    // 100 ms below the 3000 ms default to 1500 ms above it.
    const auto start = std::chrono::steady_clock::now();
    const auto result = session->run (&device);
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_EQ (result.code, session::ResultCode::noAnswer);
    EXPECT_EQ (result.context, "Device reading timeout");
    EXPECT_GE (waited, std::chrono::milliseconds (2900));
    EXPECT_LT (waited, std::chrono::milliseconds (4500));
    EXPECT_EQ (freeSlotCount (device), freeBefore);
}

TEST (GenericDeviceSession, AnAnswerForAnotherSlotDoesNotReachTheSession)
{
    ScriptedDevice device;
    device.responder = [] (ScriptedDevice& d, const Bytes& request)
    {
        // The remainder keeps the neighbour within 0 to 63: a request in slot 5 is answered in
        // slot 6, one in slot 63 in slot 0.
        const uint8_t other = static_cast<uint8_t> ((request[2] + 1) % 64);
        uint8_t frame[16];
        const uint8_t payload[] = { 'x' };
        // buildCommandFrame fills the array while the arguments are evaluated, before Bytes copies
        // the range. The operation 0x11 matches the request, so the slot is what differs.
        d.deliver (Bytes (frame, frame + protocol::buildCommandFrame (other, 3, 0x11, payload, 1, frame)));
    };

    auto session = std::make_shared<session::DeviceNameSession>();
    session->timeoutMs = 50;
    const auto result = session->run (&device);
    EXPECT_EQ (result.code, session::ResultCode::noAnswer);
    EXPECT_EQ (result.context, "Device reading timeout");
}

TEST (GenericDeviceSession, ReadTextGivesTheTextUpToItsFirstZeroOrTheFailure)
{
    ScriptedDevice device;
    device.responder = answerWith ({ 'O', 'G', '2', 0, 'x' });
    // readText creates the session itself and cuts its text at the first zero: five payload bytes
    // give "OG2", whereas reply.value would keep all five.
    const auto read = session::readText<session::SerialNumberSession> (&device);
    ASSERT_TRUE (read.succeeded());
    EXPECT_EQ (*read, "OG2");

    ScriptedDevice silent;
    // The second argument is the timeout in milliseconds.
    const auto missing = session::readText<session::SerialNumberSession> (&silent, 50);
    ASSERT_FALSE (missing.succeeded());
    EXPECT_EQ (missing.result().code, session::ResultCode::noAnswer);
    EXPECT_EQ (missing.result().context, "Device reading timeout");
}

//==============================================================================
TEST (MessageObjects, StringPackerCopiesIntoTheBufferOnlyWhenItFits)
{
    protocol::bootloader::StdStringPacker packer;
    packer.value = "ABCDE";

    // The 0x55 filling makes a stray write visible, both after the refused call and behind the
    // five bytes of the accepted one.
    uint8_t buffer[8] = { 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55 };
    uint8_t* data = nullptr;
    int length = -1;

    EXPECT_FALSE (packer.pack (buffer, 4, data, length));
    EXPECT_EQ (buffer[0], 0x55);
    EXPECT_EQ (data, nullptr);
    EXPECT_EQ (length, -1);

    // A capacity equal to the text length is enough, as no terminating zero is written.
    ASSERT_TRUE (packer.pack (buffer, 5, data, length));
    EXPECT_EQ (data, buffer);
    EXPECT_EQ (length, 5);
    EXPECT_EQ (std::string (reinterpret_cast<char*> (buffer), 5), "ABCDE");
    EXPECT_EQ (buffer[5], 0x55);
}

TEST (MessageObjects, TheEmptyMessageLeavesTheOutputsAsTheCallerSetThem)
{
    protocol::bootloader::EmptyPayload message;
    uint8_t buffer[4] = {};
    // pack succeeds without setting these, so a caller has to start them at null and 0 to read the
    // result as an empty payload.
    uint8_t* data = nullptr;
    int length = 0;
    EXPECT_TRUE (message.pack (buffer, 4, data, length));
    EXPECT_EQ (data, nullptr);
    EXPECT_EQ (length, 0);

    // Bytes that arrive although none are expected are accepted and are no failure.
    const uint8_t anything[] = { 1, 2, 3 };
    EXPECT_TRUE (message.unpack (anything, 3));
}
