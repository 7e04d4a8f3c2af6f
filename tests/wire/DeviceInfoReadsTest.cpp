/*
 * Checks the free functions readBatteryStatus and readFirmwareInfo, which send one request each
 * and give back either a record or the reason why there is none. A ScriptedDevice plays the
 * amplifier: its responder sees a sent message and delivers the reply. The record is reached
 * through the arrow after succeeded has been checked, while result() gives the code and context.
 * The firmware read also hands its progress lines to the installed platform sink, so tests that
 * look at them set up their capture before the read.
 */
#include "session/BootloaderCommands.h"
#include "session/FactoryResetSession.h"
#include "wire/PrintingLineSink.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace wiretest;

TEST (DeviceInfoReads, AMissingDeviceGivesCode8)
{
    EXPECT_EQ (session::readBatteryStatus (nullptr).result().number(), 8);
    EXPECT_EQ (session::readFirmwareInfo (nullptr).result().number(), 8);
}

TEST (DeviceInfoReads, WithEverySlotTakenBothReadsStillWorkOnTheDefaultSlot)
{
    ScriptedDevice device;
    protocol::bootloader::FwInfo info;
    info.fwVersion = { 1, 13, 0, 189 };
    // The lambda copies info, so the version must be filled in before this point. Later changes
    // would not reach the reply.
    device.responder = [info] (ScriptedDevice& d, const Bytes& m)
    {
        if (startsWithName (m, "GetBattStatus"))
            d.deliver (battStatusReply ({ 3700, 1234, 25.5f }));
        else if (startsWithName (m, "GetFwInfo"))
            d.deliver (fwInfoReply (info));
    };
    // allocateSlot gives a false value once no slot is free. None is given back, so the device
    // stays full for the rest of the test.
    while (device.allocateSlot()) {}

    const auto battery = session::readBatteryStatus (&device);
    ASSERT_TRUE (battery.succeeded());
    EXPECT_EQ (battery->voltage, 3700);
    EXPECT_EQ (battery->temperatureAdc, 1234);
    EXPECT_FLOAT_EQ (battery->temperature, 25.5f);

    // Captured and dropped, which keeps the lines of the firmware read out of the test output.
    testing::internal::CaptureStdout();
    const auto version = session::readFirmwareInfo (&device);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE (version.succeeded());
    EXPECT_EQ (version->mcuVersionText(), "1.13.0.189");

    // A session that needs a slot of its own cannot start.
    session::FactoryResetSession reset;
    // Code 10 stands for no free slot. The reset fails before it sends anything, so the count
    // below stays at two, one message per read.
    EXPECT_EQ (reset.run (&device).number(), 10);

    EXPECT_EQ (device.sent.size(), 2u);
}

TEST (DeviceInfoReads, TheVersionReadGivesTheRecordAndPrintsItsTwoLines)
{
    ScriptedDevice device;
    protocol::bootloader::FwInfo info;
    info.fwVersion = { 1, 13, 0, 189 };
    // The zero bytes do not appear in the text, so these four bytes read as "12".
    info.btVersion = { '1', '2', 0, 0 };
    device.responder = [info] (ScriptedDevice& d, const Bytes&) { d.deliver (fwInfoReply (info)); };

    testing::internal::CaptureStdout();
    const auto read = session::readFirmwareInfo (&device);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "Sending GetFwInfo command\nSent GetFwInfo command\n");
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

    // A refused send and a reply too short for its record lead to the same results. The two reads
    // differ in their code, though: infoNotRead for the firmware, noAnswer for the battery.
    const std::vector<Case> cases {
        { "send refused", [] (ScriptedDevice& d) { d.refuseSend = [] (const Bytes&) { return true; }; } },
        { "short records",
          [] (ScriptedDevice& d)
          {
              // One responder serves both reads. It picks the reply name that belongs to the
              // request, so that the length of the record is the only thing wrong with the reply.
              d.responder = [] (ScriptedDevice& device, const Bytes& m)
              {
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

        testing::internal::CaptureStdout();
        const auto version = session::readFirmwareInfo (&device);
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE (version.succeeded());
        EXPECT_EQ (version.result().code, session::ResultCode::infoNotRead);
        EXPECT_EQ (version.result().context, "GetFwInfo");

        const auto battery = session::readBatteryStatus (&device);
        EXPECT_FALSE (battery.succeeded());
        EXPECT_EQ (battery.result().code, session::ResultCode::noAnswer);
        // rfind with position 0 can match only at the start, so this is a prefix test: the
        // request's name is fixed, the reason after it is not.
        EXPECT_EQ (battery.result().context.rfind ("GetBattStatus: ", 0), 0u) << battery.result().context; // and why
    }
}

//==============================================================================
TEST (DeviceInfoReads, TheVersionReadHandsItsTwoLinesToTheInstalledSinkAndPrintsNothing)
{
    ScriptedDevice device;
    device.responder = [] (ScriptedDevice& d, const Bytes&) { d.deliver (fwInfoReply ({})); };

    // The sink has to be in place before the read. Standard output and error are captured as well,
    // to show that the lines are handed over instead of printed.
    CapturedLines captured;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto succeeded = session::readFirmwareInfo (&device).succeeded();
    const auto errors = testing::internal::GetCapturedStderr();
    const auto output = testing::internal::GetCapturedStdout();

    EXPECT_TRUE (succeeded);
    EXPECT_EQ (output, "");
    EXPECT_EQ (errors, "");
    EXPECT_EQ (captured.lines(), (std::vector<CapturedLines::Line> { { platform::LineStream::report, "Sending GetFwInfo command" },
                                                                     { platform::LineStream::report, "Sent GetFwInfo command" } }));
}

TEST (DeviceInfoReads, AnUnreadableRecordAddsItsLineAfterTheTwo)
{
    ScriptedDevice device;
    device.responder = [] (ScriptedDevice& d, const Bytes&)
    {
        const uint8_t few[4] = { 1, 2, 3, 4 };
        d.deliver (recordReply ("RetFwInfo", few, 4));
    };

    CapturedLines captured;
    EXPECT_EQ (session::readFirmwareInfo (&device).result().code, session::ResultCode::infoNotRead);
    // A reply does arrive, so the two sending lines come first. The third goes to the report
    // stream as well, even though the read fails.
    EXPECT_EQ (captured.of (platform::LineStream::report),
               (std::vector<std::string> { "Sending GetFwInfo command", "Sent GetFwInfo command", "Cannot read RetFwInfo data!" }));
    EXPECT_TRUE (captured.of (platform::LineStream::failure).empty());
}

TEST (DeviceInfoReads, WithoutASinkTheLinesGoNowhere)
{
    ScriptedDevice device;
    device.responder = [] (ScriptedDevice& d, const Bytes&) { d.deliver (fwInfoReply ({})); };

    // The sink is shared by the whole process, so the printing one must be put back for later
    // tests. An ASSERT before that call could return early and leave them without a sink.
    platform::setLineSink ({});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto succeeded = session::readFirmwareInfo (&device).succeeded();
    const auto errors = testing::internal::GetCapturedStderr();
    const auto output = testing::internal::GetCapturedStdout();
    installPrintingLineSink();

    EXPECT_TRUE (succeeded);
    EXPECT_EQ (output, "");
    EXPECT_EQ (errors, "");
}
