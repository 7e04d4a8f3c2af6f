/*
 * Checks the console wording of an MCU firmware update by running the update and bootloader code
 * against a scripted device and comparing the exact list of lines. The line sink is one
 * process-wide setting, so a capture object takes it over for a scope and its destructor hands it
 * back to the console. The first test drives a whole update with a line-writing listener, the
 * second single bootloader operations. In both, the capture starts last, just before the call
 * whose lines are judged.
 */
#include "app/BootloaderLines.h"
#include "app/ConsoleLineSink.h"
#include "app/UpdateRunLines.h"
#include "platform/LineSink.h"
#include "session/Bootloader.h"
#include "support/SampleFirmwareInformation.h"
#include "update/McuFirmwareUpdate.h"
#include "wire/FakeBootloader.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace wiretest;

namespace
{
/** The report lines handed up while it lives; the console's sink again afterwards. */
struct ReportedLines
{
    ReportedLines()
    {
        // The sink holds this object's address, so it must be replaced before the object dies. A
        // line on another stream is kept with the prefix "[other] ", which makes a comparison with
        // the plain text fail.
        platform::setLineSink ([this] (platform::LineStream stream, const std::string& line)
                               { lines.push_back ((stream == platform::LineStream::report ? "" : "[other] ") + line); });
    }

    ~ReportedLines() { app::installConsoleLineSink(); }

    std::vector<std::string> lines;
};

/** The lines "Got FW Info:" and after for the sample record. */
std::vector<std::string> sampleInformationLines()
{
    ReportedLines reported;
    app::UpdateRunLines().informationRead (testsupport::sampleFirmwareInformation());
    // The result is copied out before the destructor of the capture puts the console's sink back.
    return reported.lines;
}
} // namespace

TEST (UpdateRunLines, AnMcuUpdateIsSaidInTheConsolesLinesInTheOrderItGoes)
{
    struct Case
    {
        const char* what;
        uint8_t status;
        std::vector<std::string> before;   ///< the lines before the information record's
    };

    // The two starts differ in one line: status 1 also expects "Set FW Status as 0", so six lines
    // come before the record instead of five.
    const std::vector<Case> cases {
        { "from the firmware", 1,
          { "Get FW SID: 0", "Get FW Status: 1", "Set FW Status as 0", "Will sleep for 0 ms", "Sending GetFwInfo command",
            "Sent GetFwInfo command" } },
        { "already in update mode", 0,
          { "Get FW SID: 0", "Get FW Status: 0", "Will sleep for 0 ms", "Sending GetFwInfo command", "Sent GetFwInfo command" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedDevice device;
        FakeBootloader amplifier;
        amplifier.info = testsupport::sampleFirmwareInformation();
        amplifier.status = c.status;
        amplifier.attach (device);

        const auto image = testImage (10);
        update::McuFirmwareUpdate update (image.data(), 10);
        // Waits made through this hook return at once, so the test spends no real time on them.
        update.pacing().sleep = [] (int) {};
        app::UpdateRunLines lines;
        update.setListener (&lines);

        auto expected = c.before;
        // Must come before the capture below: this helper installs its own sink and leaves the
        // console's behind, which would cut off a capture already running.
        const auto information = sampleInformationLines();
        expected.insert (expected.end(), information.begin(), information.end());
        expected.push_back ("Updating: 100%"); // the one chunk of the 10-byte image

        ReportedLines reported;
        ASSERT_TRUE (update.run (&device).succeeded());
        EXPECT_EQ (reported.lines, expected);
    }
}

TEST (BootloaderLines, OnlyTheInformationReadIsSaidAndAnUnreadableReplyAddsItsLine)
{
    struct Case
    {
        const char* what;
        std::function<void (session::Bootloader&)> read;
        std::function<void (ScriptedDevice&)> setUp;
        std::vector<std::string> lines;
    };

    // Answers whatever is sent, without looking at the request.
    const auto answerInformation = [] (ScriptedDevice& d) { d.responder = [] (ScriptedDevice& device, const Bytes&) { device.deliver (fwInfoReply ({})); }; };
    const auto answerShort = [] (ScriptedDevice& d)
    {
        // The reply carries the expected name but only four bytes, so the request counts as sent
        // and just the reading fails, giving the third line.
        d.responder = [] (ScriptedDevice& device, const Bytes&)
        {
            const uint8_t few[4] = { 1, 2, 3, 4 };
            device.deliver (recordReply ("RetFwInfo", few, 4));
        };
    };
    const auto answerStatus = [] (ScriptedDevice& d) { d.responder = [] (ScriptedDevice& device, const Bytes&) { device.deliver (asciiMessage ("RetFwStatus", { 1 })); }; };
    // Refusing each send leaves "Sending" without its "Sent" line.
    const auto refuse = [] (ScriptedDevice& d) { d.refuseSend = [] (const Bytes&) { return true; }; };

    const std::vector<Case> cases {
        { "the information", [] (session::Bootloader& b) { b.readInformation(); }, answerInformation,
          { "Sending GetFwInfo command", "Sent GetFwInfo command" } },
        { "an unreadable record", [] (session::Bootloader& b) { b.readInformation(); }, answerShort,
          { "Sending GetFwInfo command", "Sent GetFwInfo command", "Cannot read RetFwInfo data!" } },
        { "a request the device did not take", [] (session::Bootloader& b) { b.readInformation(); }, refuse,
          { "Sending GetFwInfo command" } },
        { "the status", [] (session::Bootloader& b) { b.readStatus(); }, answerStatus, {} },
        { "a status write", [] (session::Bootloader& b) { b.writeStatus (1); }, answerStatus, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedDevice device;
        c.setUp (device);
        // Declared before the bootloader that is given its address, so it is destroyed after it.
        app::BootloaderLines lines;
        session::Bootloader bootloader (&device, &lines);

        ReportedLines reported;
        c.read (bootloader);
        EXPECT_EQ (reported.lines, c.lines);
    }
}
