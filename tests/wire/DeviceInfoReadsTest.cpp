/*
 * Checks the reads and the status write of session::Bootloader against a scripted device: what a
 * good reply yields, which result code and reason a failure gives, and what a listener hears of
 * it. A test installs a responder or a send refusal on the device, makes the call, then looks at
 * the returned value and the requests the device recorded. Replies are built from records, so
 * decoding is exercised along with the exchange. A listener is handed to the bootloader next to
 * the device and hears the steps of a request in order.
 */
#include "session/Bootloader.h"
#include "session/FactoryResetSession.h"
#include "wire/PrintingLineSink.h"
#include "wire/RecordingBootloaderListener.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace wiretest;

TEST (DeviceInfoReads, AMissingDeviceGivesCode8)
{
    EXPECT_EQ (session::Bootloader (nullptr).readBattery().result().number(), 8);
    EXPECT_EQ (session::Bootloader (nullptr).readInformation().result().number(), 8);
}

TEST (DeviceInfoReads, WithEverySlotTakenBothReadsStillWorkOnTheDefaultSlot)
{
    ScriptedDevice device;
    protocol::bootloader::FwInfo info;
    info.fwVersion = { 1, 13, 0, 189 };
    device.responder = [info] (ScriptedDevice& d, const Bytes& m)
    {
        if (startsWithName (m, "GetBattStatus"))
            d.deliver (battStatusReply ({ 3700, 1234, 25.5f }));
        else if (startsWithName (m, "GetFwInfo"))
            d.deliver (fwInfoReply (info));
    };
    // Takes slots until none is left, which leaves the reads only the default slot to work on.
    while (device.allocateSlot()) {}

    session::Bootloader bootloader (&device);
    const auto battery = bootloader.readBattery();
    ASSERT_TRUE (battery.succeeded());
    EXPECT_EQ (battery->voltage, 3700);
    EXPECT_EQ (battery->temperatureAdc, 1234);
    EXPECT_FLOAT_EQ (battery->temperature, 25.5f);

    const auto version = bootloader.readInformation();
    ASSERT_TRUE (version.succeeded());
    EXPECT_EQ (version->mcuVersionText(), "1.13.0.189");

    // A session that needs a slot of its own cannot start.
    session::FactoryResetSession reset;
    // Code 10 is the result when no slot can be had; the session sends nothing, so the count below
    // stays at the two reads.
    EXPECT_EQ (reset.run (&device).number(), 10);

    EXPECT_EQ (device.sent.size(), 2u);
}

TEST (DeviceInfoReads, TheVersionReadGivesTheRecord)
{
    ScriptedDevice device;
    protocol::bootloader::FwInfo info;
    info.fwVersion = { 1, 13, 0, 189 };
    // The text ends at the first zero byte, so these four bytes read as 12.
    info.btVersion = { '1', '2', 0, 0 };
    device.responder = [info] (ScriptedDevice& d, const Bytes&) { d.deliver (fwInfoReply (info)); };

    const auto read = session::Bootloader (&device).readInformation();
    ASSERT_TRUE (read.succeeded());
    EXPECT_EQ (read->mcuVersionText(), "1.13.0.189");
    EXPECT_EQ (read->btVersionText(), "12");
    EXPECT_EQ (read.result().number(), 0);
}

TEST (DeviceInfoReads, AFailedReadSaysWhichRequestFailed)
{
    struct Case
    {
        const char* what;
        std::function<void (ScriptedDevice&)> setUp;
    };

    const std::vector<Case> cases {
        { "send refused", [] (ScriptedDevice& d) { d.refuseSend = [] (const Bytes&) { return true; }; } },
        { "short records",
          [] (ScriptedDevice& d)
          {
              d.responder = [] (ScriptedDevice& device, const Bytes& m)
              {
                  // Four bytes are fewer than either record needs, so the reply arrives under the
                  // right name but cannot be decoded.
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
        session::Bootloader bootloader (&device);

        const auto version = bootloader.readInformation();
        EXPECT_FALSE (version.succeeded());
        // The two reads report different codes for the same fault: infoNotRead for the information
        // and noAnswer for the battery. Both build the reason from the request's name and the
        // context.
        EXPECT_EQ (version.result().code, session::ResultCode::infoNotRead);
        EXPECT_EQ (version.result().reason, "GetFwInfo failed: " + version.result().context); // and why

        const auto battery = bootloader.readBattery();
        EXPECT_FALSE (battery.succeeded());
        EXPECT_EQ (battery.result().code, session::ResultCode::noAnswer);
        EXPECT_EQ (battery.result().reason, "GetBattStatus failed: " + battery.result().context);
        EXPECT_FALSE (battery.result().context.empty());
    }
}

//==============================================================================
TEST (BootloaderListener, HearsEachExchangeOnceInOrderAndNothingGoesToTheLineSink)
{
    struct Case
    {
        const char* what;
        std::function<void (ScriptedDevice&)> setUp;
        int unansweredWaitsAskedAgain;
        std::vector<std::string> heard;
        size_t requestsSent;
    };

    const auto answer = [] (ScriptedDevice& d) { d.responder = [] (ScriptedDevice& device, const Bytes&) { device.deliver (fwInfoReply ({})); }; };
    const auto answerShort = [] (ScriptedDevice& d)
    {
        d.responder = [] (ScriptedDevice& device, const Bytes&)
        {
            const uint8_t few[4] = { 1, 2, 3, 4 };
            device.deliver (recordReply ("RetFwInfo", few, 4));
        };
    };
    const auto refuse = [] (ScriptedDevice& d) { d.refuseSend = [] (const Bytes&) { return true; }; };
    // With no responder set, the request is taken but stays unanswered.
    const auto silent = [] (ScriptedDevice&) {};

    // A refused send is not counted as sent, hence zero requests and no sent line. Three silent
    // requests are still told as one, with a single unreadable at the end.
    const std::vector<Case> cases {
        { "answered", answer, 0, { "sending GetFwInfo", "sent GetFwInfo" }, 1 },
        { "an unreadable record", answerShort, 0, { "sending GetFwInfo", "sent GetFwInfo", "unreadable GetFwInfo" }, 1 },
        { "a request the device did not take", refuse, 0, { "sending GetFwInfo" }, 0 },
        { "asked again without an answer: told as one request", silent, 2,
          { "sending GetFwInfo", "sent GetFwInfo", "unreadable GetFwInfo" }, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedDevice device;
        c.setUp (device);
        RecordingBootloaderListener listener;

        int askedAgain = 0;
        session::ReadAsking asking;
        // Very short waits keep the silent case quick.
        asking.limits = { 1, 1 };
        // Says yes while the count is below the case's number. With 2 it answers yes, yes, no, so
        // the first request and two repeats make three.
        asking.askAgain = [&askedAgain, &c] { return askedAgain++ < c.unansweredWaitsAskedAgain; };

        // Has to exist before the read, so that lines printed during it would be caught.
        CapturedLines captured;
        session::Bootloader (&device, &listener).readInformation (asking);

        EXPECT_EQ (listener.heard, c.heard);
        EXPECT_EQ (device.countSent ("GetFwInfo"), static_cast<int> (c.requestsSent));
        EXPECT_TRUE (captured.lines().empty()) << "whoever listens says it";
    }
}

TEST (BootloaderListener, TheStatusWriteIsHeardAsSentWithoutAReplyToWaitFor)
{
    ScriptedDevice device;
    RecordingBootloaderListener listener;

    // No responder is set, so success here comes from the send alone.
    EXPECT_TRUE (session::Bootloader (&device, &listener).writeStatus (1).succeeded());
    EXPECT_EQ (listener.heard, (std::vector<std::string> { "sending SetFwStatus", "sent SetFwStatus" }));
}
