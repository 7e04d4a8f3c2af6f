/*
 * Exercises the session objects for the factory reset, the battery status and the firmware
 * version. A caller sets fields such as timeoutMs first, calls run with a device, then looks at
 * the OperationResult and, for the two reads, at the public status or info member. The reset and
 * version sessions need a free slot of their own, while the battery session works without one.
 * Replies come from the responder of a ScriptedDevice, and a reset answer counts only in the slot
 * of its request.
 */
#include "session/DeviceInfoSessions.h"
#include "protocol/CommandFrame.h"
#include "wire/PrintingLineSink.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace wiretest;

namespace
{
// Gives none of the slots back, so sessions that reserve one can no longer start on this device.
void takeAllSlots (device::AmplifierDevice& device)
{
    while (device.allocateSlot()) {}
}

/** Answers a reset request in its own slot with a frame of the given kind and command. */
ScriptedDevice::Responder resetAnswer (uint8_t kind, uint8_t command = 0x00, Bytes payload = {})
{
    // Captures by copy because the responder runs after resetAnswer has returned, when references
    // to its parameters would dangle.
    return [=] (ScriptedDevice& device, const Bytes& request)
    {
        // Seven bytes of framing leave 57 for the packed payload, enough for 49 raw bytes, so a
        // longer payload needs a larger buffer. The three-byte payload used below makes a frame of
        // 11 bytes.
        uint8_t frame[64];
        // Byte 2 of the request is its slot index. Echoing it makes the frame count as the answer
        // to this request.
        const auto length = protocol::buildCommandFrame (request[2], kind, command, payload.data(),
                                                   static_cast<int> (payload.size()), frame);
        device.deliver (Bytes (frame, frame + length));
    };
}
} // namespace

//==============================================================================
TEST (FactoryReset, TheRequestIsAnEmptyKind9FrameInTheReservedSlot)
{
    for (const uint8_t target : { session::FactoryResetSession::resetMcu, session::FactoryResetSession::resetBluetooth })
    {
        ScriptedDevice device;
        device.responder = resetAnswer (0x10);
        session::FactoryResetSession session (target);
        ASSERT_TRUE (session.run (&device).succeeded());

        // Must be an ASSERT, because the lines below index sent[0].
        ASSERT_EQ (device.sent.size(), 1u);
        const auto slot = device.sent[0][2];
        EXPECT_NE (slot, device.defaultSlot());
        // The target travels as the command byte, so the two resets differ there. The 0x00 after
        // the slot is the checksum, which is 0 without a payload.
        EXPECT_EQ (device.sent[0], Bytes ({ 0xF0, 0x01, slot, 0x00, 0x09, target, 0xF7 }));
    }
}

TEST (FactoryReset, OnlyTheAnswerKindDecides)
{
    struct Case
    {
        const char* what;
        ScriptedDevice::Responder responder;
        bool succeeds;
        int32_t code;
    };

    // Kind 0x10 means success whatever command and payload come with it. Another kind in the right
    // slot gives code 2. No answer, or one for another slot, gives code 1.
    const std::vector<Case> cases {
        { "kind 0x10", resetAnswer (0x10), true, 0 },
        { "kind 0x10, any command and payload", resetAnswer (0x10, 0x55, { 1, 2, 3 }), true, 0 },
        { "kind 0x03", resetAnswer (0x03), false, 2 },
        { "no answer", nullptr, false, 1 },
        { "answer for another slot",
          [] (ScriptedDevice& d, const Bytes& request)
          {
              // A frame without payload takes seven bytes, so eight are enough.
              uint8_t frame[8];
              // buildCommandFrame fills the buffer while the end pointer is being computed, before
              // Bytes copies the range. The index is one above that of the request, so the session
              // does not accept the frame and runs into its timeout.
              d.deliver (Bytes (frame, frame + protocol::buildCommandFrame (static_cast<uint8_t> (request[2] + 1), 0x10, 0, nullptr, 0, frame)));
          },
          false, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedDevice device;
        device.responder = c.responder;
        session::FactoryResetSession session (session::FactoryResetSession::resetBluetooth);
        // Two of the cases wait this long in full, so a short timeout keeps the test quick.
        session.timeoutMs = 50;

        const auto result = session.run (&device);
        EXPECT_EQ (result.succeeded(), c.succeeds);
        EXPECT_EQ (result.number(), c.code);
    }
}

TEST (FactoryReset, WaitsTheWholeTimeoutBeforeGivingUp)
{
    ScriptedDevice device;
    session::FactoryResetSession session (session::FactoryResetSession::resetMcu);
    session.timeoutMs = 300;

    const auto start = std::chrono::steady_clock::now();
    const auto result = session.run (&device);
    // No responder is set, so nothing answers. The check accepts 10 ms less than the timeout,
    // which leaves room for timer rounding.
    EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (290));
    EXPECT_EQ (result.number(), 1);
}

//==============================================================================
TEST (DeviceInfoSessions, MissingDeviceGivesCode8ForEverySession)
{
    session::FactoryResetSession reset;
    session::ReadBatteryStatusSession battery;
    session::ReadFirmwareInfoSession version;

    EXPECT_EQ (reset.run (nullptr).number(), 8);
    EXPECT_EQ (battery.run (nullptr).number(), 8);
    EXPECT_EQ (version.run (nullptr).number(), 8);

    // The version exchange checks the device itself too.
    EXPECT_EQ (version.execute (nullptr, 1).number(), 8);
}

TEST (DeviceInfoSessions, WithEverySlotTakenOnlyTheBatterySessionStillWorks)
{
    ScriptedDevice device;
    // A firmware request would stay unanswered here, but the version session fails before it sends
    // one.
    device.responder = [] (ScriptedDevice& d, const Bytes& m)
    {
        if (startsWithName (m, "GetBattStatus"))
            d.deliver (battStatusReply ({ 3700, 1234, 25.5f }));
    };
    takeAllSlots (device);

    session::ReadBatteryStatusSession battery;
    ASSERT_TRUE (battery.run (&device).succeeded());
    EXPECT_EQ (battery.status.voltage, 3700);
    EXPECT_EQ (battery.status.temperatureAdc, 1234);
    EXPECT_FLOAT_EQ (battery.status.temperature, 25.5f);

    session::ReadFirmwareInfoSession version;
    // This session reserves a slot before its exchange and so gives code 10. The free function
    // readFirmwareInfo needs no slot and works on a full device.
    EXPECT_EQ (version.run (&device).number(), 10);

    session::FactoryResetSession reset;
    EXPECT_EQ (reset.run (&device).number(), 10);

    // The one message is the battery request. The two sessions that found no slot sent nothing.
    EXPECT_EQ (device.sent.size(), 1u);
}

TEST (DeviceInfoSessions, TheVersionSessionReadsTheRecordOnTheDefaultSlot)
{
    ScriptedDevice device;
    protocol::bootloader::FwInfo info;
    info.fwVersion = { 1, 13, 0, 189 };
    info.btVersion = { '1', '2', 0, 0 };
    // Answers whatever is sent with a copy of info, so the versions must be filled in before this
    // line.
    device.responder = [info] (ScriptedDevice& d, const Bytes&) { d.deliver (fwInfoReply (info)); };

    session::ReadFirmwareInfoSession session;
    testing::internal::CaptureStdout();
    const auto result = session.run (&device);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "Sending GetFwInfo command\nSent GetFwInfo command\n");
    // An ASSERT, because after a failed run session.info holds only zeros and the checks below
    // would say nothing about the reply.
    ASSERT_TRUE (result.succeeded());
    EXPECT_EQ (session.info.mcuVersionText(), "1.13.0.189");
    EXPECT_EQ (session.info.btVersionText(), "12");
    EXPECT_EQ (result.number(), 0);
}

TEST (DeviceInfoSessions, AFailedReadLeavesZeroRecordsAndSaysWhichRequestFailed)
{
    struct Case
    {
        const char* what;
        std::function<void (ScriptedDevice&)> setUp;
    };

    // In the first case the request is not accepted for sending. In the second a reply comes, but
    // its four bytes are too short for either record. The code and context are the same for both.
    const std::vector<Case> cases {
        { "send refused", [] (ScriptedDevice& d) { d.refuseSend = [] (const Bytes&) { return true; }; } },
        { "short records",
          [] (ScriptedDevice& d)
          {
              d.responder = [] (ScriptedDevice& device, const Bytes& m)
              {
                  // The bytes are not zero, so a session that copied part of a short record into
                  // its own could be caught by the checks for zero values below.
                  const uint8_t few[4] = { 1, 2, 3, 4 };
                  device.deliver (recordReply (startsWithName (m, "GetFwInfo") ? "RetFwInfo" : "RetBattStatus", few, 4));
              };
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedDevice device;
        c.setUp (device);

        session::ReadFirmwareInfoSession version;
        testing::internal::CaptureStdout();
        const auto versionRead = version.run (&device);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ (versionRead.code, session::ResultCode::infoNotRead);
        EXPECT_EQ (versionRead.context, "GetFwInfo");
        // After a failure the member reads as four zero numbers and an empty text, so a caller
        // that ignores the result sees no partial data.
        EXPECT_EQ (version.info.mcuVersionText(), "0.0.0.0");
        EXPECT_EQ (version.info.btVersionText(), "");

        session::ReadBatteryStatusSession battery;
        const auto batteryRead = battery.run (&device);
        EXPECT_EQ (batteryRead.code, session::ResultCode::noAnswer);
        // Here the context is the bare request name, whereas readBatteryStatus adds a colon and
        // the reason.
        EXPECT_EQ (batteryRead.context, "GetBattStatus");
        EXPECT_EQ (battery.status.voltage, 0);
    }
}

//==============================================================================
TEST (DeviceInfoSessions, TheVersionSessionHandsItsTwoLinesToTheInstalledSinkAndPrintsNothing)
{
    ScriptedDevice device;
    device.responder = [] (ScriptedDevice& d, const Bytes&) { d.deliver (fwInfoReply ({})); };
    session::ReadFirmwareInfoSession session;

    // Must exist before run, which hands over its lines during the exchange.
    CapturedLines captured;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto succeeded = session.run (&device).succeeded();
    const auto errors = testing::internal::GetCapturedStderr();
    const auto output = testing::internal::GetCapturedStdout();

    EXPECT_TRUE (succeeded);
    EXPECT_EQ (output, "");
    EXPECT_EQ (errors, "");
    // Checks order and stream together. The lines carry no newline: the "\n" seen in printed
    // output is added by the printing sink.
    EXPECT_EQ (captured.lines(), (std::vector<CapturedLines::Line> { { platform::LineStream::report, "Sending GetFwInfo command" },
                                                                     { platform::LineStream::report, "Sent GetFwInfo command" } }));
}

TEST (DeviceInfoSessions, AnUnreadableRecordAddsItsLineAfterTheTwo)
{
    ScriptedDevice device;
    device.responder = [] (ScriptedDevice& d, const Bytes&)
    {
        const uint8_t few[4] = { 1, 2, 3, 4 };
        // The name is the expected one but the record is too short, so the session gets past
        // sending and fails while reading the reply.
        d.deliver (recordReply ("RetFwInfo", few, 4));
    };
    session::ReadFirmwareInfoSession session;

    CapturedLines captured;
    EXPECT_EQ (session.run (&device).code, session::ResultCode::infoNotRead);
    EXPECT_EQ (captured.of (platform::LineStream::report),
               (std::vector<std::string> { "Sending GetFwInfo command", "Sent GetFwInfo command", "Cannot read RetFwInfo data!" }));
    EXPECT_TRUE (captured.of (platform::LineStream::failure).empty());
}

TEST (DeviceInfoSessions, WithoutASinkTheLinesGoNowhere)
{
    ScriptedDevice device;
    device.responder = [] (ScriptedDevice& d, const Bytes&) { d.deliver (fwInfoReply ({})); };
    session::ReadFirmwareInfoSession session;

    platform::setLineSink ({});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto succeeded = session.run (&device).succeeded();
    const auto errors = testing::internal::GetCapturedStderr();
    const auto output = testing::internal::GetCapturedStdout();
    // Restores the process-wide sink for the tests that run later. It stands before the checks, so
    // that even one turned into an ASSERT could not skip it.
    installPrintingLineSink();

    EXPECT_TRUE (succeeded);
    EXPECT_EQ (output, "");
    EXPECT_EQ (errors, "");
}

//==============================================================================
// A failed run's result says which slot ran out or which reset got no usable answer.
TEST (SessionResult, FailuresOfTheSlotsAndTheResetsSayWhereTheyHappened)
{
    using session::ResultCode;

    struct Case
    {
        const char* what;
        std::function<session::OperationResult (ScriptedDevice&)> run;
        session::ResultCode code;
        int32_t number;
        std::string context;
    };

    // Makes the run function of a reset case. The returned lambda owns copies of target and
    // responder and installs the responder itself, because the device it is handed is created
    // later, in the loop.
    auto resetOf = [] (uint8_t target, ScriptedDevice::Responder responder)
    {
        return [target, responder] (ScriptedDevice& device)
        {
            device.responder = responder;
            session::FactoryResetSession session (target);
            // This value appears again in the expected contexts as "within 50 ms", so the two must
            // be changed together.
            session.timeoutMs = 50;
            return session.run (&device);
        };
    };

    // The texts name the slot and the target. A target that is neither the MCU nor the Bluetooth
    // module, such as 7, appears as its number.
    const std::vector<Case> cases {
        { "no device",
          [] (ScriptedDevice&)
          {
              session::FactoryResetSession session;
              return session.run (nullptr);
          },
          session::ResultCode::noDevice, 8, "" },
        { "every slot taken",
          [] (ScriptedDevice& device)
          {
              // The device must be full before run, so that the reservation fails and the context
              // gives the total of 64 slots.
              takeAllSlots (device);
              session::FactoryResetSession session;
              return session.run (&device);
          },
          session::ResultCode::noSlot, 10, "reserved slot: all 64 in use" },
        { "Bluetooth reset unanswered", resetOf (session::FactoryResetSession::resetBluetooth, nullptr),
          session::ResultCode::resetNoAnswer, 1, "factory reset of the Bluetooth module on slot 1: no answer within 50 ms" },
        { "MCU reset answered with kind 0x03", resetOf (session::FactoryResetSession::resetMcu, resetAnswer (0x03)),
          session::ResultCode::resetWrongAnswer, 2, "factory reset of the MCU on slot 1: an answer of kind 0x03" },
        { "reset of an unknown target unanswered", resetOf (7, nullptr),
          session::ResultCode::resetNoAnswer, 1, "factory reset of the target 7 on slot 1: no answer within 50 ms" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case needs a new device: one case leaves its slots taken, and the reset contexts
        // rely on slot 1 being the first one reserved.
        ScriptedDevice device;
        const auto result = c.run (device);

        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.number(), c.number);
        EXPECT_EQ (result.context, c.context);
    }
}
