/*
 * Runs FactoryResetSession against a scripted device and checks the request it sends, the answers
 * it accepts and the result it returns. A test sets the device's responder, which is called with
 * the request and may deliver a frame back. The session recognises its answer by the slot number
 * in byte 2, so the helper here copies that byte from the request. Without a responder nothing
 * comes back and the run lasts its whole timeout, which the tests shorten through timeoutMs.
 */
#include "session/FactoryResetSession.h"
#include "protocol/CommandFrame.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace wiretest;

namespace
{
void takeAllSlots (device::AmplifierDevice& device)
{
    // Stops at the first call that yields no slot. None is given back, so the session that follows
    // finds nothing left to reserve.
    while (device.allocateSlot()) {}
}

/** Answers a reset request in its own slot with a frame of the given kind and command. */
ScriptedDevice::Responder resetAnswer (uint8_t kind, uint8_t command = 0x00, Bytes payload = {})
{
    // Captures by copy, because the responder is called long after resetAnswer has returned and
    // its parameters are gone.
    return [=] (ScriptedDevice& device, const Bytes& request)
    {
        uint8_t frame[64];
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
        // A new device for each target, so that sent holds just the one request.
        ScriptedDevice device;
        device.responder = resetAnswer (0x10);
        session::FactoryResetSession session (target);
        ASSERT_TRUE (session.run (&device).succeeded());

        ASSERT_EQ (device.sent.size(), 1u);
        // The slot is read from the frame instead of being fixed here; what matters is that it is
        // not the device's default one.
        const auto slot = device.sent[0][2];
        EXPECT_NE (slot, device.defaultSlot());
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
        // 0 for success, 1 when no answer came in time, 2 for an answer of the wrong kind.
        int32_t code;
    };

    const std::vector<Case> cases {
        { "kind 0x10", resetAnswer (0x10), true, 0 },
        { "kind 0x10, any command and payload", resetAnswer (0x10, 0x55, { 1, 2, 3 }), true, 0 },
        { "kind 0x03", resetAnswer (0x03), false, 2 },
        { "no answer", nullptr, false, 1 },
        { "answer for another slot",
          [] (ScriptedDevice& d, const Bytes& request)
          {
              uint8_t frame[8];
              // The kind is right but the slot is the next one, so the session must not take it:
              // the run ends with 1 for no answer, not with 2.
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
        // Keeps the unanswered cases short, since they wait for the whole time.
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
    // 10 ms less than the timeout, to allow for timer rounding.
    EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (290));
    EXPECT_EQ (result.number(), 1);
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

    // Builds a run for the table. Target and responder are captured by copy, as the run is called
    // only in the loop below, and the responder is set before the session sends.
    auto resetOf = [] (uint8_t target, ScriptedDevice::Responder responder)
    {
        return [target, responder] (ScriptedDevice& device)
        {
            device.responder = responder;
            session::FactoryResetSession session (target);
            session.timeoutMs = 50;
            return session.run (&device);
        };
    };

    // The contexts are compared as whole texts, including the 50 ms set in resetOf. A target
    // without a name is not refused: its request is sent and the context gives its number, 7.
    const std::vector<Case> cases {
        { "no device",
          [] (ScriptedDevice&)
          {
              session::FactoryResetSession session;
              // Without a device there is no slot or target to report, so the context stays empty.
              return session.run (nullptr);
          },
          session::ResultCode::noDevice, 8, "" },
        { "every slot taken",
          [] (ScriptedDevice& device)
          {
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
        // A new device per case has its slots free again, which is why the expected contexts can
        // name slot 1 each time.
        ScriptedDevice device;
        const auto result = c.run (device);

        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.number(), c.number);
        EXPECT_EQ (result.context, c.context);
    }
}
