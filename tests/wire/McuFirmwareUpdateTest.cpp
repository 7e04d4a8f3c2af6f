/*
 * Runs firmware updates of an amplifier against a fake bootloader and compares the result, the
 * messages sent, the listener's calls and the flash contents with what each scripted situation
 * must give. A typical test builds a Harness, scripts its FakeBootloader or ScriptedDevice, passes
 * a McuFirmwareUpdate session through prepare and starts it with runQuietly. The session then
 * talks to the device, the fake answers, and HeardRun notes what the listener is told. The
 * session's sleeps move one simulated clock, so a wait of 30 s costs no real time. prepare has to
 * come before a test's own changes to sleep or clock, because it overwrites both.
 */
#include "tools/image/ImageGenerator.h"
#include "support/SampleFirmwareInformation.h"
#include "update/McuFirmwareUpdate.h"
#include "wire/FakeBootloader.h"
#include "wire/PrintingLineSink.h"
#include "wire/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

using namespace wiretest;
using update::McuFirmwareUpdate;

namespace
{
/** An image with a sound information block for the given hardware and version. */
std::vector<uint8_t> imageWithBlock (size_t size, protocol::bootloader::FourBytes version, const std::string& deviceName = "OGO1",
                                     int32_t deviceTypeCode = 10)
{
    // The default name and type code are the ones orvikGoInfo reports, so an image built without
    // them fits the fake amplifier, while OGM1 with type 11 does not. Recipe fields not set here
    // keep their defaults.
    imagetool::ImageRecipe recipe;
    recipe.size = size;
    recipe.version = version;
    recipe.deviceName = deviceName;
    recipe.deviceTypeCode = deviceTypeCode;
    return imagetool::generateImage (recipe);
}

/** The amplifier's information record: the Orvik GO hardware, version 1.12.0.0. */
protocol::bootloader::FwInfo orvikGoInfo (const char* name = "OGO1", int32_t typeCode = 10)
{
    protocol::bootloader::FwInfo info;
    // Exactly four characters are taken and no end is looked for, so name must be at least three
    // characters long, its terminator then filling the fourth byte. A shorter string would be read
    // past its end.
    info.deviceName = { static_cast<uint8_t> (name[0]), static_cast<uint8_t> (name[1]), static_cast<uint8_t> (name[2]),
                        static_cast<uint8_t> (name[3]) };
    info.deviceTypeCode = typeCode;
    info.fwVersion = { 1, 12, 0, 0 };
    return info;
}

/** Changes the session's options with change. */
template <typename Change>
void changeOptions (update::McuFirmwareUpdate& session, Change change)
{
    // auto makes a copy, even where options returns a reference; change edits that copy and
    // setOptions hands the whole set back. Options that change leaves alone keep the values they
    // had, so a test can set one delay without restating the others.
    auto options = session.options();
    change (options);
    session.setOptions (options);
}

/** Writes down what an update tells, one line each ("slot 0", "status 1", "switched to update
    mode", "step delay 0 ms", "sending GetFwInfo", "sent GetFwInfo", "unreadable GetFwInfo",
    "information"), and keeps the information records and the percentages. */
struct HeardRun : update::McuUpdateListener
{
    // Each entry ends with a newline, so the text can be compared whole, counted by its newlines
    // or searched for one complete entry. The order of the entries is the order of the listener's
    // calls.
    std::string heard;
    std::vector<protocol::bootloader::FwInfo> information;
    // Kept apart from heard: the number of percentages depends on the image's size, and the
    // expected text of a run would otherwise change with it.
    std::vector<int> progress;

    void slotChosen (int slot) override { note ("slot " + std::to_string (slot)); }
    void statusRead (uint8_t status) override { note ("status " + std::to_string (status)); }
    void switchedToUpdateMode() override { note ("switched to update mode"); }
    void stepDelay (int32_t milliseconds) override { note ("step delay " + std::to_string (milliseconds) + " ms"); }
    void requestSending (protocol::BootloaderCommand command) override { note (std::string ("sending ") + protocol::wireName (command)); }
    void requestSent (protocol::BootloaderCommand command) override { note (std::string ("sent ") + protocol::wireName (command)); }
    void replyUnreadable (protocol::BootloaderCommand command) override { note (std::string ("unreadable ") + protocol::wireName (command)); }

    void informationRead (const protocol::bootloader::FwInfo& info) override
    {
        // The line in heard shows when the record arrived, the copy shows what was in it; checking
        // both order and contents takes the two together.
        information.push_back (info);
        note ("information");
    }

    void mcuProgress (int percent) override { progress.push_back (percent); }

    /** The steps after the write, apart from the lines above. */
    std::vector<std::string> afterWrite;
    // The number of percentages received so far goes into the entry to tie it to the write: for
    // 1000 bytes it must say 4, which shows that the start was requested only after the last chunk
    // had been reported.
    void startRequested() override { afterWrite.push_back ("start requested after " + std::to_string (progress.size()) + " percentages"); }
    void checkingNewImage() override { afterWrite.push_back ("checking"); }
    void newImageConfirmed() override { afterWrite.push_back ("confirmed"); }

private:
    void note (const std::string& line) { heard += line + "\n"; }
};

/** A session that sleeps nothing and records its sleeps; its clock moves only by them. */
struct Harness
{
    ScriptedDevice device;
    FakeBootloader amplifier;
    std::vector<int32_t> sleeps;
    HeardRun run;
    // An alias for the listener's list and not a second one, so h.progress grows while the run is
    // still going; the stop checks that count percentages rely on that.
    std::vector<int>& progress = run.progress;
    int64_t now = 0;   ///< the session's clock, in milliseconds

    Harness()
    {
        // A default that a test may overwrite after construction, as long as it does so before the
        // run.
        amplifier.info = orvikGoInfo();
        amplifier.attach (device);
    }

    void prepare (update::McuFirmwareUpdate& session)
    {
        // Instead of sleeping, the wait is noted and added to now, and the clock reads now. The
        // two belong together: a sleep that did not move the clock would leave a bounded wait
        // without an end. Both functions hold this, so the Harness must neither move nor be
        // destroyed before the session's run is over.
        session.pacing().sleep = [this] (int ms)
        {
            sleeps.push_back (ms);
            now += ms;
        };
        session.pacing().clock = [this] { return now; };
        session.setListener (&run);
    }

    session::OperationResult runQuietly (update::McuFirmwareUpdate& session)
    {
        // gtest allows one capture per stream at a time, so both are started and ended within this
        // call, and a test must not have a capture of its own open around it. The result is stored
        // as well as returned: a test can check succeeded() in one expression and read the code,
        // context and reason from h.result afterwards.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        result = session.run (&device);
        errors = testing::internal::GetCapturedStderr();
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    session::OperationResult result;   ///< what the last run returned
    std::string output;
    std::string errors;   ///< what the run wrote to standard error
};

// Matches do not overlap, as the search goes on behind the whole needle: aa is found once in aaa.
// needle must not be empty, because at would then stand still and the loop would not end.
int occurrences (const std::string& text, const std::string& needle)
{
    int count = 0;

    for (auto at = text.find (needle); at != std::string::npos; at = text.find (needle, at + needle.size()))
        ++count;

    return count;
}

// An existing file of this name is emptied first, so leftovers of an earlier run cannot lengthen
// the image. The stream is closed when the function returns, which puts the bytes in the file
// before the caller hands the path to a session. Removing the file is up to the caller.
std::string writeTemporaryFile (const std::string& name, const std::vector<uint8_t>& bytes)
{
    const auto path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    return path;
}
} // namespace

//==============================================================================
TEST (McuFirmwareUpdate, AThousandByteImageIsWrittenInFourChunksReporting25To100Percent)
{
    Harness h;
    const auto image = testImage (1000);
    update::McuFirmwareUpdate session (image.data(), 1000);
    h.prepare (session);
    // With both callbacks set to reopenDevice the run covers the full path: switch, re-open,
    // write, start and second re-open. Without a callback the run goes on over the connection it
    // already has, as several tests below do.
    session.setModeSwitchedCallback (update::reopenDevice);
    session.setDoneCallback (update::reopenDevice);

    ASSERT_TRUE (h.runQuietly (session).succeeded()) << h.output;
    EXPECT_EQ (h.result.number(), 0);
    // The image goes out in chunks of 256 bytes and the percentage is rounded down: 256 of 1000
    // gives 25, 512 gives 51, 768 gives 76, and the last 232 bytes make it 100.
    EXPECT_EQ (h.progress, std::vector<int> ({ 25, 51, 76, 100 }));

    // Four chunks of 256 bytes fill 1024 bytes of flash although the image has 1000: the last
    // chunk is written at full size. This is an ASSERT because the comparison after it reads 1000
    // bytes of flash and must not run past a shorter one.
    ASSERT_EQ (h.amplifier.flash.size(), 1024u);
    EXPECT_TRUE (std::equal (image.begin(), image.end(), h.amplifier.flash.begin()));
    EXPECT_TRUE (h.amplifier.blockSumsRight);
    // 0 asks for update mode and 1 starts the image, so the order matters as much as the values.
    EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0, 1 }));

    // Both callbacks re-open the connection; ports that never went are used after the grace.
    EXPECT_EQ (h.device.closeCount, 2);
    EXPECT_EQ (h.device.openCount, 2);
    // The clock moves only by sleeps, so the equality shows that the run waited for the two graces
    // and for nothing else.
    EXPECT_EQ (h.now, 2 * session.options().reopenTiming.dropGraceMs);
}

// The three scripts end the run at different depths. With every chunk accepted and the image
// started, all three entries appear. An amplifier that stays in update mode is checked but not
// confirmed. Acknowledgements of 1, 0, 0 accept the first chunk and refuse the second and its
// resend, so the write fails and no start is requested.
TEST (McuFirmwareUpdate, AfterTheWriteTheRestartTheCheckAndOnlyAConfirmedImageAreTold)
{
    const struct
    {
        const char* what;
        std::function<void (FakeBootloader&)> script;
        int code;
        std::vector<std::string> afterWrite;
    } cases[] = {
        { "the new image runs", [] (FakeBootloader&) {}, 0, { "start requested after 4 percentages", "checking", "confirmed" } },
        { "it stays in update mode", [] (FakeBootloader& a) { a.startsImage = false; }, 20, { "start requested after 4 percentages", "checking" } },
        { "a chunk refused", [] (FakeBootloader& a) { a.acks = { 1, 0, 0 }; }, 16, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new Harness for each case, since the status writes, the percentages and the clock add
        // up over a run and would leak into the next case.
        Harness h;
        c.script (h.amplifier);
        const auto image = testImage (1000);
        update::McuFirmwareUpdate session (image.data(), 1000);
        h.prepare (session);
        session.setModeSwitchedCallback (update::reopenDevice);
        session.setDoneCallback (update::reopenDevice);

        h.runQuietly (session);
        EXPECT_EQ (h.result.number(), c.code) << h.errors;
        EXPECT_EQ (h.run.afterWrite, c.afterWrite);
    }
}

TEST (McuFirmwareUpdate, TheRunTellsItsStepsAndHandsUpTheInformationRecordRightAfterItsRequest)
{
    Harness h;
    h.amplifier.info = testsupport::sampleFirmwareInformation();
    const auto& info = h.amplifier.info;

    const auto image = testImage (10);
    update::McuFirmwareUpdate session (image.data(), 10);
    h.prepare (session);
    // Has to live across the run: it collects what goes to the line sink, a way of printing that
    // the captures of the two standard streams need not see.
    CapturedLines captured;
    ASSERT_TRUE (h.runQuietly (session).succeeded());

    // Only the information read in update mode is told; the checks before and after are not.
    EXPECT_EQ (h.run.heard,
               "slot 0\n"
               "status 1\n"
               "switched to update mode\n"
               "step delay 0 ms\n"
               "sending GetFwInfo\n"
               "sent GetFwInfo\n"
               "information\n");
    EXPECT_EQ (h.output, "");
    EXPECT_TRUE (captured.lines().empty()) << "the update says nothing itself";

    const auto& handedUp = h.run.information;
    // An ASSERT, so that the test ends here if no record came, before handedUp[0] is read.
    ASSERT_EQ (handedUp.size(), 1u);
    uint8_t expected[protocol::bootloader::FwInfo::size], got[protocol::bootloader::FwInfo::size];
    // Comparing the serialised records covers each field that goes into the bytes without listing
    // the fields, and leaves any padding inside the struct out of the comparison.
    info.toBytes (expected);
    handedUp[0].toBytes (got);
    EXPECT_EQ (0, std::memcmp (expected, got, sizeof (expected)));
}

// Status 1 is an amplifier running its image, status 0 one that is already in update mode. With 0
// the run has nothing to switch, so the callback set here stays unused and the only status written
// is the 1 that starts the new image.
TEST (McuFirmwareUpdate, AStatusOtherThanOneSkipsTheSwitchToUpdateMode)
{
    Harness h;
    h.amplifier.status = 0;
    const auto image = testImage (300);
    update::McuFirmwareUpdate session (image.data(), 300);
    h.prepare (session);
    session.setModeSwitchedCallback (update::reopenDevice);

    ASSERT_TRUE (h.runQuietly (session).succeeded());
    EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 1 }));
    EXPECT_EQ (h.device.openCount, 0);
    EXPECT_EQ (h.run.heard.find ("switched to update mode"), std::string::npos);
}

// An image without bytes is a failure, not an update with nothing to do. The fake is attached and
// ready to answer, so the empty list of sent messages comes from the image being checked first.
TEST (McuFirmwareUpdate, AnEmptyImageFailsWithCode15BeforeAnythingIsSent)
{
    Harness h;
    update::McuFirmwareUpdate session (nullptr, 0);
    h.prepare (session);

    EXPECT_FALSE (h.runQuietly (session).succeeded());
    EXPECT_EQ (h.result.number(), 15);
    EXPECT_TRUE (h.device.sent.empty()) << "the amplifier was asked or switched before the image was checked";
    EXPECT_EQ (h.result.reason, "Firmware image is empty");
    EXPECT_EQ (h.errors, "");
}

TEST (McuFirmwareUpdate, StepDelaysAreAnnouncedAndSleptThreeTimesAndTheChunkDelayBeforeEveryChunk)
{
    Harness h;
    const auto image = testImage (600);
    update::McuFirmwareUpdate session (image.data(), 600);
    h.prepare (session);
    changeOptions (session, [] (auto& o)
                   {
                       o.stepDelayMs = 250;
                       o.chunkDelayMs = 7;
                   });

    ASSERT_TRUE (h.runQuietly (session).succeeded());
    EXPECT_NE (h.run.heard.find ("step delay 250 ms\n"), std::string::npos);
    // 600 bytes make three chunks (256, 256 and 88), so the 7 ms come three times, before the
    // first and the short last one too. Two step delays fall before the write and one after it. As
    // no callback is set, no wait for a re-open mixes in.
    EXPECT_EQ (h.sleeps, std::vector<int32_t> ({ 250, 250, 7, 7, 7, 250 }));
}

TEST (McuFirmwareUpdate, AModeSwitchFailurePrintsTheSwitchFirst)
{
    Harness h;
    const auto image = testImage (10);
    update::McuFirmwareUpdate session (image.data(), 10);
    h.prepare (session);
    // The returned notBack stands for an amplifier that stayed away, without any ports having to
    // be scripted. The run gives up right there, before the step delay is announced, which is why
    // the expected text ends at the switch.
    session.setModeSwitchedCallback ([] (device::AmplifierDevice&, update::McuFirmwareUpdate&) { return update::ReopenOutcome::notBack; });

    EXPECT_FALSE (h.runQuietly (session).succeeded());
    EXPECT_EQ (h.result.number(), 13);
    EXPECT_EQ (h.run.heard, "slot 0\nstatus 1\nswitched to update mode\n");

    // Only the silent look at the running hardware before the switch; nothing after it.
    EXPECT_EQ (h.device.countSent ("GetFwInfo"), 1);
    EXPECT_TRUE (startsWithName (h.device.sent.back(), "SetFwStatus"));
}

TEST (McuFirmwareUpdate, TheReopenFollowsTheAmplifiersPortsAwayAndBackAndNeverSendsMeanwhile)
{
    constexpr int never = -1;

    struct Case
    {
        const char* what;
        int goneAtLook;        ///< the look at the port lists from which the ports are gone
        int backAtLook;        ///< the look from which they are listed again
        int listedBack = 1;    ///< how many ports carry each name once back
        int opensRefused = 0;  ///< opens that fail although the ports are listed
        int32_t code;
        int64_t waitedMs;      ///< from the close until the run went on or gave up
    };

    // A look every 50 ms; the ports may take 1 s to go, the amplifier 30 s to come back.
    const Case cases[] = {
        { "away and back", 3, 10, 1, 0, 0, 450 },
        { "back at once but not yet openable", 1, 2, 1, 4, 0, 250 },
        { "never away: used as it is after the grace", never, never, 1, 0, 0, 1000 },
        { "away and never back", 2, never, 1, 0, 13, 30000 },
        { "back twice: another amplifier of its model", 2, 5, 2, 0, 18, 200 },
    };

    // Looks count from 0 at the close. In the first case look 3 at 150 ms finds the ports gone,
    // the wait for their return looks again at once (look 4, still 150 ms), and look 10 falls at
    // 450 ms. In the second, looks 1 and 2 both fall at 50 ms, four opens are refused, and the
    // next one succeeds at 250 ms. The 30 s of the fourth case count from the close, not from the
    // 100 ms at which the ports went.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h;
        const auto image = testImage (300);
        update::McuFirmwareUpdate session (image.data(), 300);
        h.prepare (session);
        session.setModeSwitchedCallback (update::reopenDevice);

        int looks = 0;
        // closedAt is taken at the first look after the switch, wentOnAt at the first message sent
        // after that; -1 means not yet. Their difference is the wait on the simulated clock.
        int64_t closedAt = -1, wentOnAt = -1;
        bool away = false, sentWhileAway = false;
        int refusals = c.opensRefused;

        h.device.listing = [&]() -> device::ListedPorts
        {
            // Until status 0 has been written the ports are listed as usual and the looks are not
            // counted, so look 0 is the first one after the close.
            if (h.amplifier.statusWrites.empty())
                return { 1, 1 };   // before the switch

            if (closedAt < 0)
                closedAt = h.now;

            const auto look = looks++;
            // gone stays true once the ports have left, and back counts only on top of it, so away
            // is the stretch between the two. A look number of never turns its step off.
            const auto gone = c.goneAtLook != never && look >= c.goneAtLook;
            const auto back = gone && c.backAtLook != never && look >= c.backAtLook;
            away = gone && ! back;
            const auto count = back ? c.listedBack : gone ? 0 : 1;
            // The order of the operands matters: refusals is counted down only at looks that list
            // the ports again after they were away. With 4 refusals, looks 2 to 5 get a failing
            // open and look 6 a working one. Ports that never left can be opened straight away.
            h.device.openResult = count > 0 && (! gone || refusals-- <= 0);
            return { count, count };
        };
        // Refuses nothing, as it returns false each time; it serves to watch the messages on their
        // way out. One sent while the ports are away stays remembered in sentWhileAway.
        h.device.refuseSend = [&] (const Bytes&)
        {
            sentWhileAway = sentWhileAway || away;

            if (closedAt >= 0 && wentOnAt < 0)
                wentOnAt = h.now;

            return false;
        };
        h.runQuietly (session);
        EXPECT_EQ (h.result.number(), c.code) << h.errors;
        EXPECT_FALSE (sentWhileAway);
        // A successful run goes on after the wait, so the wait ends with its first message. A
        // failed run sends nothing more, so the clock at the end of the run is taken instead.
        EXPECT_EQ ((c.code == 0 ? wentOnAt : h.now) - closedAt, c.waitedMs);
        // Holds in both directions: a run with code 0 must have written, and one that gave up on
        // the ports must not have sent a single chunk.
        EXPECT_EQ (h.device.countSent ("WriteFlash") > 0, c.code == 0);
    }
}

// A bootloader that never answers the serial-number request costs only the short wait, each
// time, and leaves the decision to the port checks; one that answers with the same number passes.
TEST (McuFirmwareUpdate, TheSerialNumberIsAskedBeforeTheSwitchAndAfterEachReopenAndNoAnswerIsNoReason)
{
    for (const auto answers : { true, false })
    {
        SCOPED_TRACE (answers ? "answers its serial number" : "never answers it");
        Harness h;
        h.amplifier.serialNumber = answers ? "OG26A0000001" : "";
        const auto image = testImage (1000);
        update::McuFirmwareUpdate session (image.data(), 1000);
        h.prepare (session);
        session.setModeSwitchedCallback (update::reopenDevice);
        session.setDoneCallback (update::reopenDevice);
        // Shortens the wait that the case without an answer has to sit through.
        changeOptions (session, [] (auto& o) { o.serialNumberWaitMs = 20; });

        ASSERT_TRUE (h.runQuietly (session).succeeded()) << h.errors;
        // Without an answer the count is 1 and not 3: a number that was not given before the
        // switch is not asked for again after the re-opens.
        EXPECT_EQ (h.amplifier.serialRequests, answers ? 3 : 1) << "asked before the switch, and after each re-open when it answered";
        EXPECT_EQ (h.device.countSent ("GetFwStatus"), 3) << "before, in update mode, after the update";
    }
}

// The ports go one at a time. An input still listed from before the switch beside an output that
// is already back is no pair to open: the wait for the ports to go ends only when both have gone.
TEST (McuFirmwareUpdate, TheWaitForThePortsToGoEndsOnlyWhenBothHaveGone)
{
    Harness h;
    const auto image = testImage (300);
    update::McuFirmwareUpdate session (image.data(), 300);
    h.prepare (session);
    session.setModeSwitchedCallback (update::reopenDevice);

    // Inputs and outputs carrying the amplifier's names at each look after the switch.
    const std::vector<device::ListedPorts> afterSwitch { { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 }, { 1, 1 } };
    // Look 1 lists one port of each kind and could pass for a whole pair, yet its input dates from
    // before the switch. Look 3 is the first that lists neither, so only look 4 may lead to an
    // open.
    size_t look = 0;
    std::vector<int> opensBeforeLook;

    h.device.listing = [&]() -> device::ListedPorts
    {
        if (h.amplifier.statusWrites.empty())
            return { 1, 1 };   // before the switch

        // The count is noted at the start of a look, so an open made after look n shows up in the
        // entry of look n + 1.
        opensBeforeLook.push_back (h.device.openCount);
        // Looks beyond the list repeat its last entry, so the amplifier stays back however often
        // the run looks.
        return afterSwitch[std::min (look++, afterSwitch.size() - 1)];
    };

    ASSERT_TRUE (h.runQuietly (session).succeeded()) << h.errors;
    // Guards the index used next: a run that opened too early could have made fewer looks than the
    // list has entries.
    ASSERT_GE (opensBeforeLook.size(), afterSwitch.size());
    EXPECT_EQ (opensBeforeLook[afterSwitch.size() - 1], opensBeforeLook.front()) << "opened before both ports had gone";
    EXPECT_EQ (h.device.openCount, 1);
}

TEST (McuFirmwareUpdate, TheFirstRequestAfterAReopenIsAskedAgainUntilTheBound)
{
    struct Case
    {
        const char* what;
        int unanswered;          ///< GetFwInfo requests in update mode left without an answer
        int32_t code;
        int infoRequestsInUpdateMode;
    };

    // Every unanswered wait stands for 3 s of the amplifier's silence: ten fill the 30 s bound.
    const Case cases[] = {
        { "answered the second time", 1, 0, 2 },
        { "never answered", 1000, 14, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h;
        const auto image = testImage (300);
        update::McuFirmwareUpdate session (image.data(), 300);
        h.prepare (session);
        session.setModeSwitchedCallback (update::reopenDevice);
        // Small limits, since the amplifier's silence is played by moving h.now below and need not
        // really be waited out.
        changeOptions (session, [] (auto& o) { o.firstReplyAfterReopenLimits = { 20, 200 }; });

        int infoRequests = 0;
        h.amplifier.ignore = [&] (const Bytes& m)
        {
            // Only requests between the two status writes count: statusWrites equals { 0 } after
            // the switch and before the start. The look before the switch and the check after the
            // update are answered as usual and leave infoRequests alone.
            if (! startsWithName (m, "GetFwInfo") || h.amplifier.statusWrites != std::vector<uint8_t> { 0 })
                return false;

            // infoRequests grows for answered requests too. With one unanswered, request 1 is
            // ignored and request 2 answered, which gives 2. In the other case ten ignored
            // requests add 10 x 3000 = 30000 ms to the clock, and the run gives up there, long
            // before the 1000 are used.
            const auto ignored = infoRequests++ < c.unanswered;
            h.now += ignored ? 3000 : 0;
            return ignored;
        };

        h.runQuietly (session);
        EXPECT_EQ (h.result.number(), c.code) << h.errors;
        EXPECT_EQ (infoRequests, c.infoRequestsInUpdateMode);

        // Asked again without telling it again: the console reads as for one request, then the
        // record or the unreadable reply.
        EXPECT_EQ (std::count (h.run.heard.begin(), h.run.heard.end(), '\n'), 7) << h.run.heard;
        // The seven entries are slot, status, switch, step delay, sending, sent and, as the last,
        // either the information or the unreadable reply. Repeats of the request must show up only
        // in infoRequests, not here.
        EXPECT_EQ (occurrences (h.run.heard, "sent GetFwInfo\n"), 1) << h.run.heard;
        EXPECT_EQ (occurrences (h.run.heard, "unreadable GetFwInfo\n"), c.code == 0 ? 0 : 1) << h.run.heard;
    }
}

// Device and image are both missing here; code 8 and not 15 shows that the device is checked
// first.
TEST (McuFirmwareUpdate, AMissingDeviceFailsWithCode8)
{
    update::McuFirmwareUpdate session (nullptr, 0);
    EXPECT_EQ (session.run (nullptr).number(), 8);
}

TEST (McuFirmwareUpdate, AnImageTheOffsetCannotAddressIsRefusedBeforeAnythingIsSent)
{
    Harness h;
    const uint8_t byte = 0;
    // The claimed size is 2^28 = 268435456 bytes with one real byte behind it. This works only
    // because the size is refused before the pointer is used; if the check moved behind the first
    // read, the test itself would read past byte.
    update::McuFirmwareUpdate session (&byte, int32_t { 1 } << 28);   // never read: refused before
    h.prepare (session);

    EXPECT_FALSE (h.runQuietly (session).succeeded());
    EXPECT_EQ (h.result.number(), 15);
    EXPECT_TRUE (h.device.sent.empty());
}

TEST (McuFirmwareUpdate, TheDoneCallbackIsCalledOnlyAfterAWholeWriteAndAnAmplifierThatIsNotBackFailsWithCode19)
{
    // static, so that the two callbacks can count without capturing a local. It therefore outlives
    // a case and has to be set back to 0 at the start of each.
    static int calls = 0;
    const update::McuFirmwareUpdate::ReopenCallback back = [] (device::AmplifierDevice&, update::McuFirmwareUpdate&)
    {
        ++calls;
        return update::ReopenOutcome::reopened;
    };
    const update::McuFirmwareUpdate::ReopenCallback notBack = [] (device::AmplifierDevice&, update::McuFirmwareUpdate&)
    {
        ++calls;
        return update::ReopenOutcome::notBack;
    };

    // Whatever the write did, an amplifier that cannot be asked afterwards is no success.
    const struct
    {
        const char* what;
        std::vector<uint8_t> acks;
        update::McuFirmwareUpdate::ReopenCallback done;
        int32_t code;
        int calls;
        int statusRequests;   ///< before and after the switch; nothing is asked of a device that did not come back
    } cases[] = {
        { "back after a whole write", {}, back, 0, 1, 3 },
        { "a chunk refused twice", { 0, 0 }, back, 16, 0, 2 },
        { "not back after a whole write", {}, notBack, 19, 1, 2 },
    };

    const auto image = testImage (10);

    // The 10 bytes fit in one chunk, so acknowledgements of 0, 0 are its refusal and that of its
    // resend, and done is not called. The status is asked before the switch, in update mode and
    // after the update: 3 requests for a complete run, 2 when the write failed or the amplifier
    // did not come back, as the last one is then left out.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        calls = 0;
        Harness h;
        h.amplifier.acks = c.acks;
        update::McuFirmwareUpdate session (image.data(), 10);
        h.prepare (session);
        session.setDoneCallback (c.done);

        EXPECT_EQ (h.runQuietly (session).succeeded(), c.code == 0);
        EXPECT_EQ (h.result.number(), c.code);
        EXPECT_EQ (calls, c.calls);
        EXPECT_EQ (h.device.countSent ("GetFwStatus"), c.statusRequests);
    }
}

//==============================================================================
TEST (FirmwareUpdateFromFile, TheWholeFileIsWrittenAndFreedAfterTheRun)
{
    Harness h;
    const auto image = testImage (1001);   // not a whole number of words
    const auto path = writeTemporaryFile ("orvik-update-1001.bin", image);

    update::McuFirmwareUpdate session (path);
    EXPECT_TRUE (session.image().readsFile());
    h.prepare (session);
    ASSERT_TRUE (h.runQuietly (session).succeeded());

    EXPECT_TRUE (std::equal (image.begin(), image.end(), h.amplifier.flash.begin()));
    // 1001 is odd, so the last byte lies beyond the last whole word. It is checked by itself
    // because a length rounded down to words would lose just this one.
    EXPECT_EQ (h.amplifier.flash[1000], image[1000]);
    // The session lets go of the bytes it read from the file once the run is over, so data() and
    // size() are of use only before that. After a failed read the pointer is null as well, as the
    // next test checks.
    EXPECT_EQ (session.image().data(), nullptr);
    EXPECT_EQ (session.image().size(), 0);
    std::remove (path.c_str());
}

TEST (FirmwareUpdateFromFile, AnUnusableFileFailsWithCode15BeforeAnythingIsSent)
{
    const auto large = (std::filesystem::temp_directory_path() / "orvik-update-too-large.bin").string();
    {
        // The braces close the stream before resize_file works on the path. Opening the stream is
        // what creates the file, and resize_file throws for one that does not exist.
        std::ofstream file (large, std::ios::binary | std::ios::trunc);
    }
    std::filesystem::resize_file (large, std::uintmax_t { 1 } << 28);   // sparse, costs no disk

    std::vector<std::pair<const char*, std::string>> cases {
        { "missing", "/nonexistent/orvik/firmware.bin" },
        { "2^28 bytes", large },
        { "empty", writeTemporaryFile ("orvik-update-empty.bin", {}) },
    };

    // A sysfs file claims 4096 bytes but yields only a few: a real short read.
    const std::string shortFile = "/sys/devices/system/cpu/online";

    // Only where the system has this file; elsewhere the short read is not covered and the other
    // three cases run alone.
    if (std::filesystem::exists (shortFile))
        cases.push_back ({ "short read", shortFile });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        Harness h;
        update::McuFirmwareUpdate session (c.second);
        h.prepare (session);

        EXPECT_FALSE (h.runQuietly (session).succeeded());

        EXPECT_EQ (h.result.number(), 15);
        // Only the path is looked for, so the cases can share this line whatever the rest of their
        // reason says.
        EXPECT_NE (h.result.reason.find (c.second), std::string::npos) << h.result.reason;
        EXPECT_EQ (h.errors, "");
        EXPECT_TRUE (h.device.sent.empty()) << "the amplifier was asked or switched before the file was read";
        EXPECT_EQ (session.image().data(), nullptr);
    }

    std::remove (large.c_str());
}

//==============================================================================
// Stopping on request (the window is being closed): the run ends at a safe point, never
// in the middle of a chunk, and never writes status 1 over a partly written image.
TEST (FirmwareUpdateStop, AStopBetweenChunksEndsWithCode17AfterTheChunkInFlightAndLeavesUpdateMode)
{
    struct Case
    {
        int chunksBeforeStop;
    };

    for (const auto& each : { Case { 1 }, Case { 3 } })
    {
        SCOPED_TRACE (each.chunksBeforeStop);
        Harness h;
        const auto image = testImage (1000);
        update::McuFirmwareUpdate session (image.data(), 1000);
        h.prepare (session);

        // Asked from the progress report: the stop arrives while the next chunk is due.
        session.pacing().stopCheck = [&h, stopAfter = each.chunksBeforeStop] { return static_cast<int> (h.progress.size()) >= stopAfter; };

        EXPECT_FALSE (h.runQuietly (session).succeeded());
        EXPECT_EQ (h.result.number(), 17);
        EXPECT_EQ (h.device.countSent ("WriteFlash"), each.chunksBeforeStop);
        EXPECT_EQ (h.amplifier.writeFlashCount, each.chunksBeforeStop) << "every chunk sent was acknowledged before stopping";
        // 0 is the only status written, so the amplifier stays in update mode and is not told to
        // start an image of which only a part is in flash.
        EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0 })) << "status 1 was written over a partial image";
    }
}

TEST (FirmwareUpdateStop, AStopDuringTheSwitchToUpdateModeWritesNothing)
{
    Harness h;
    const auto image = testImage (1000);
    update::McuFirmwareUpdate session (image.data(), 1000);
    h.prepare (session);
    session.setModeSwitchedCallback (update::reopenDevice);

    // The stop comes while the connection is being re-opened (during its wait).
    bool stop = false;
    // Replaces the sleep from prepare, so h.now no longer moves: neither the grace for the ports
    // nor the bound on their return can run out. Only a stop check asked inside the wait ends it.
    // Raising stop from within a sleep also places the request after status 0 has been written.
    session.pacing().sleep = [&stop] (int32_t) { stop = true; };
    session.pacing().stopCheck = [&stop] { return stop; };

    EXPECT_FALSE (h.runQuietly (session).succeeded());
    EXPECT_EQ (h.result.number(), 17);
    EXPECT_EQ (h.device.countSent ("GetFwInfo"), 1) << "only the look before the switch";
    EXPECT_EQ (h.device.countSent ("WriteFlash"), 0);
    EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0 }));
}

TEST (FirmwareUpdateStop, ACheckThatNeverStopsChangesNothing)
{
    Harness h;
    const auto image = testImage (1000);
    update::McuFirmwareUpdate session (image.data(), 1000);
    h.prepare (session);
    int asked = 0;
    session.pacing().stopCheck = [&asked] { ++asked; return false; };

    ASSERT_TRUE (h.runQuietly (session).succeeded()) << h.output;
    // 1000 bytes make four chunks, hence at least 4 calls. The exact number is left open, because
    // the check is also asked elsewhere, for instance after the switch to update mode.
    EXPECT_GE (asked, 4) << "the check is asked before every chunk";
    EXPECT_EQ (h.amplifier.statusWrites, std::vector<uint8_t> ({ 0, 1 }));
    EXPECT_EQ (h.progress, std::vector<int> ({ 25, 51, 76, 100 }));
}

//==============================================================================
// A failed run's result names the step it failed at and says why in its reason; the session
// prints no failure line itself.
TEST (McuFirmwareUpdateResult, EveryFailureGivesItsCodeTheCommandOrChunkItHappenedAtAndItsFailureLine)
{
    using session::ResultCode;

    struct Case
    {
        const char* what;
        // Called after prepare, with the Harness as well as the session, so it can replace parts
        // of the pacing, script the fake or the device, and set the callbacks.
        std::function<void (Harness&, update::McuFirmwareUpdate&)> setUp;
        session::ResultCode code;
        int32_t number;
        // Names the request, the chunk or the moment at which the run ended. The same request
        // gives different contexts at different times: GetFwInfo before SetFwStatus 0 for the
        // first look, plain GetFwInfo in update mode.
        std::string context;
        std::string failureLine;           ///< the result's reason; empty: none
        int statusWritesOfOne = 0;         ///< how often the amplifier was told to start its image
        int32_t imageSize = 1000;          ///< bytes of the test image the session is given
        const char* path = nullptr;        ///< an image file instead of the bytes
        bool withoutDevice = false;
    };

    // Turns a condition on an outgoing message into a setUp that makes the device fail each send
    // meeting it. refuse (statusWrite (0)), for example, lets the run get as far as the switch and
    // blocks just that message.
    auto refuse = [] (std::function<bool (const Bytes&)> which)
    {
        return [which] (Harness& h, update::McuFirmwareUpdate&) { h.device.refuseSend = which; };
    };
    auto named = [] (const char* name) { return [name] (const Bytes& m) { return startsWithName (m, name); }; };
    auto statusWrite = [] (uint8_t value)
    {
        // The status value is the byte at index 12 of the message. The name is compared first, so
        // this index is read only in SetFwStatus messages; another message could be too short for
        // it.
        return [value] (const Bytes& m) { return startsWithName (m, "SetFwStatus") && m[12] == value; };
    };
    auto nothing = [] (Harness&, update::McuFirmwareUpdate&) {};
    const std::string notSent = " failed: the request could not be sent";

    // Trailing fields left out keep their defaults, so a case without statusWritesOfOne states
    // that the amplifier was never told to start an image. In the case stopped while switching,
    // the check is true from the beginning, yet the context is after SetFwStatus 0: the run first
    // acts on a stop once the switch has been sent.
    const std::vector<Case> cases {
        { "no device", nothing, ResultCode::noDevice, 8, "", "", 0, 1000, nullptr, true },
        { "no GetFwStatus reply", [] (Harness& h, update::McuFirmwareUpdate&) { h.device.responder = nullptr; },
          ResultCode::statusNotRead, 11, "GetFwStatus", "GetFwStatus failed: no reply within 3000 ms, 0 other messages skipped" },
        { "GetFwStatus not sent", refuse (named ("GetFwStatus")), ResultCode::statusNotRead, 11, "GetFwStatus", "GetFwStatus" + notSent },
        { "status 0 not written", refuse (statusWrite (0)), ResultCode::statusNotWritten, 12, "SetFwStatus 0", "SetFwStatus 0" + notSent },
        { "amplifier not back after the switch",
          [] (Harness& h, update::McuFirmwareUpdate& s)
          {
              // The callback is set for the switch alone, so the failing opens are met in the
              // re-open after status 0 and give code 13.
              h.device.openResult = false;
              s.setModeSwitchedCallback (update::reopenDevice);
          },
          ResultCode::deviceNotBack, 13, "SetFwStatus 0",
          "SetFwStatus 0 failed: the amplifier did not come back after the switch to update mode" },
        { "stopped while switching",
          [] (Harness&, update::McuFirmwareUpdate& s) { s.pacing().stopCheck = [] { return true; }; },
          ResultCode::stoppedOnRequest, 17, "after SetFwStatus 0", "" },
        { "GetFwInfo not sent", refuse (named ("GetFwInfo")), ResultCode::infoNotRead, 14, "GetFwInfo before SetFwStatus 0",
          "GetFwInfo before SetFwStatus 0" + notSent },
        { "GetFwInfo not sent in update mode",
          [] (Harness& h, update::McuFirmwareUpdate&)
          {
              // The look before the switch is let through, as no status has been written by then.
              // Refusing GetFwInfo altogether would end the run at that look, as in the case
              // before.
              h.device.refuseSend = [&h] (const Bytes& m) { return startsWithName (m, "GetFwInfo") && ! h.amplifier.statusWrites.empty(); };
          },
          ResultCode::infoNotRead, 14, "GetFwInfo", "GetFwInfo" + notSent },
        { "empty image", nothing, ResultCode::imageUnusable, 15, "Firmware image", "Firmware image is empty", 0, 0 },
        { "missing image file", nothing, ResultCode::imageUnusable, 15, "Firmware image /nonexistent/orvik/firmware.bin",
          "Firmware image /nonexistent/orvik/firmware.bin cannot be opened", 0, 1000, "/nonexistent/orvik/firmware.bin" },
        { "chunk refused twice at 0x300",
          [] (Harness& h, update::McuFirmwareUpdate&) { h.amplifier.acks = { 1, 1, 1, 0, 0 }; },
          ResultCode::flashWriteFailed, 16, "WriteFlash chunk @0x00000300",
          "Failed to write chunk @0x00000300 on the resend after a refusal: last status 0, 0 stale acknowledgements skipped" },
        { "chunk at 0x200 never acknowledged",
          [] (Harness& h, update::McuFirmwareUpdate& s)
          {
              // Chunks count from 0 here, so 2 is the third one, at 2 x 256 = 0x200. The address
              // in the case before comes about the same way: 1, 1, 1 accept three chunks, then the
              // fourth at 3 x 256 = 0x300 is refused, and so is its resend.
              h.amplifier.silentAt = { 2 };
              // The first of the two limits is the one the expected reason quotes, 50 ms.
              changeOptions (s, [] (auto& o) { o.ackWaitLimits = { 50, 500 }; });
          },
          ResultCode::flashWriteFailed, 16, "WriteFlash chunk @0x00000200",
          "Failed to write chunk @0x00000200 on the first attempt: no reply within 50 ms, 0 stale acknowledgements skipped" },
        { "first chunk not sent", refuse (named ("WriteFlash")), ResultCode::flashWriteFailed, 16, "WriteFlash chunk @0x00000000",
          "Failed to write chunk @0x00000000 on the first attempt: the frame could not be sent, 0 stale acknowledgements skipped" },
        { "image the offset cannot address", nothing, ResultCode::imageUnusable, 15, "Firmware image",
          "Firmware image is too large (2^28 bytes or more)", 0, int32_t { 1 } << 28 },
        { "stopped after the first chunk",
          [] (Harness& h, update::McuFirmwareUpdate& s) { s.pacing().stopCheck = [&h] { return ! h.progress.empty(); }; },
          ResultCode::stoppedOnRequest, 17, "before WriteFlash chunk @0x00000100", "" },
        { "status 1 not written", refuse (statusWrite (1)), ResultCode::statusNotWritten, 12, "SetFwStatus 1", "SetFwStatus 1" + notSent },
        { "another device in the amplifier's place after the switch",
          [] (Harness& h, update::McuFirmwareUpdate&) { h.amplifier.infoInUpdateMode = orvikGoInfo ("OGM1", 11); },
          ResultCode::wrongAmplifier, 18, "GetFwInfo in update mode",
          "the device in update mode reports OGM1, device type 11, the amplifier switched to update mode reported "
          "OGO1, device type 10: nothing was written" },
        { "not in update mode after the switch",
          [] (Harness& h, update::McuFirmwareUpdate&) { h.amplifier.entersUpdateMode = false; },
          ResultCode::deviceNotBack, 13, "GetFwStatus in update mode",
          "the amplifier is not in update mode after the switch (its firmware status is 1): nothing was written" },
        { "another amplifier of its model answers after the switch",
          [] (Harness& h, update::McuFirmwareUpdate&) { h.amplifier.serialInUpdateMode = "OG26A0000002"; },
          ResultCode::wrongAmplifier, 18, "serial number after the switch to update mode",
          "the device that answered after the switch to update mode has the serial number OG26A0000002, the amplifier "
          "switched to update mode has OG26A0000001: nothing was written; disconnect the other amplifier and run the update again" },
        { "another amplifier of its model answers after the update",
          [] (Harness& h, update::McuFirmwareUpdate& s)
          {
              s.setDoneCallback (update::reopenDevice);
              // The new image is already written and started when this number is read, hence the
              // one status 1, and a reason that speaks of an image that could not be checked and
              // not of nothing written.
              h.amplifier.serialAfterUpdate = "OG26A0000002";
          },
          ResultCode::wrongAmplifier, 18, "serial number after the update",
          "the device that answered after the update has the serial number OG26A0000002, the amplifier switched to update "
          "mode has OG26A0000001: the new image could not be checked; disconnect the other amplifier and run the update again", 1 },
        { "not back after the update",
          [] (Harness& h, update::McuFirmwareUpdate& s)
          {
              s.setDoneCallback (update::reopenDevice);
              // Without a callback for the switch nothing is opened before the write, so the
              // failing opens are met only after status 1. The code is then 19, not the 13 that
              // the same failure gives after the switch.
              h.device.openResult = false;
          },
          ResultCode::amplifierNotBack, 19, "after SetFwStatus 1",
          "the amplifier did not come back after the update, so the new image could not be checked", 1 },
        { "two amplifiers of one model before the start",
          [] (Harness& h, update::McuFirmwareUpdate&) { h.device.listing = [] { return device::ListedPorts { 2, 2 }; }; },
          ResultCode::wrongAmplifier, 18, "MIDI ports before the update",
          "More than one MIDI port carries the amplifier's port name: two amplifiers of one model cannot be told apart, so "
          "nothing was sent; disconnect the other amplifier and try again" },
        { "another amplifier of its model listed after the switch",
          [] (Harness& h, update::McuFirmwareUpdate& s)
          {
              s.setModeSwitchedCallback (update::reopenDevice);
              // One direction listed twice is enough for the refusal: after the switch the inputs
              // stay at 1 and the outputs become 2.
              h.device.listing = [&h] { return device::ListedPorts { 1, h.amplifier.statusWrites.empty() ? 1 : 2 }; };
          },
          ResultCode::wrongAmplifier, 18, "SetFwStatus 0",
          "After the switch to update mode more than one MIDI port carries the amplifier's port name: two amplifiers of one "
          "model cannot be told apart, so nothing was written; disconnect the other amplifier and run the update again" },
        { "another amplifier of its model listed after the update",
          [] (Harness& h, update::McuFirmwareUpdate& s)
          {
              s.setDoneCallback (update::reopenDevice);
              // The second status write is the 1 that starts the image, so fewer than two means
              // that the update is still going on. Here the inputs are the doubled direction and
              // the outputs stay at 1.
              h.device.listing = [&h] { return device::ListedPorts { h.amplifier.statusWrites.size() < 2 ? 1 : 2, 1 }; };
          },
          ResultCode::wrongAmplifier, 18, "after SetFwStatus 1",
          "After the update more than one MIDI port carries the amplifier's port name: the amplifier that was written cannot "
          "be told apart from the other, so the new image could not be checked; disconnect the other amplifier and run the "
          "update again", 1 },
        { "no answer after the update", [] (Harness& h, update::McuFirmwareUpdate&) { h.amplifier.silentAfterUpdate = true; },
          ResultCode::amplifierNotBack, 19, "GetFwStatus after the update",
          "GetFwStatus after the update failed: no reply within 3000 ms, 0 other messages skipped", 1 },
        { "the image is not started", [] (Harness& h, update::McuFirmwareUpdate&) { h.amplifier.startsImage = false; },
          ResultCode::imageNotStarted, 20, "GetFwStatus after the update",
          "the amplifier did not start the new image: it is still in update mode", 1 },
        { "another device answers after the update",
          [] (Harness& h, update::McuFirmwareUpdate&) { h.amplifier.infoAfterUpdate = orvikGoInfo ("OGM1", 11); },
          ResultCode::wrongAmplifier, 18, "GetFwInfo after the update",
          "the device that answered after the update reports OGM1, device type 11, the amplifier that was written reported "
          "OGO1, device type 10", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h;
        const auto image = testImage (1000);   // a larger size is refused before any byte is read
        // The condition picks the constructor: a path gives a session that reads a file, otherwise
        // the session gets the bytes with the size the case claims. A size of 0 goes with a null
        // pointer.
        auto session = c.path != nullptr ? std::make_unique<update::McuFirmwareUpdate> (std::string (c.path))
                                         : std::make_unique<update::McuFirmwareUpdate> (c.imageSize > 0 ? image.data() : nullptr, c.imageSize);
        h.prepare (*session);
        c.setUp (h, *session);

        // runQuietly passes the Harness's own device, so the run without one is started directly.
        // h.errors is then still empty, and the checks below hold for that case too.
        const auto result = c.withoutDevice ? session->run (nullptr) : h.runQuietly (*session);
        EXPECT_FALSE (result.succeeded());
        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.number(), c.number);
        EXPECT_EQ (result.context, c.context);
        EXPECT_EQ (result.reason, c.failureLine);
        EXPECT_EQ (h.errors, "");
        EXPECT_EQ (std::count (h.amplifier.statusWrites.begin(), h.amplifier.statusWrites.end(), 1), c.statusWritesOfOne);

        // Changed exactly when the amplifier was told to switch to update mode; every 18 here is another amplifier.
        const bool switched = std::count (h.amplifier.statusWrites.begin(), h.amplifier.statusWrites.end(), 0) > 0;
        // A status 0 whose sending was refused does not get into the fake's list, so the case
        // status 0 not written counts as unchanged. From a delivered switch on, each failure must
        // report the change.
        EXPECT_EQ (result.amplifierChanged, switched);
        EXPECT_EQ (result.cause, c.code == ResultCode::wrongAmplifier ? session::FailureCause::anotherAmplifier : session::FailureCause::none);
    }
}

// An image with a sound information block says which hardware it is for and which version the
// amplifier must report once it runs it.
TEST (FirmwareUpdateImageBlock, TheBlockDecidesWhereTheImageMayGoAndWhatTheAmplifierMustReportAfterwards)
{
    using session::ResultCode;

    struct Case
    {
        const char* what;
        std::vector<uint8_t> image;
        std::function<void (FakeBootloader&)> setUp;
        session::ResultCode code;
        std::string failureLine;       ///< empty for success
        // The status writes in order. They are empty when the image is refused, and { 0, 1 } also
        // for the version that was not installed, since that can be seen only once the new image
        // has been started.
        std::vector<uint8_t> statusWrites;
        bool changed = false;   ///< the failure says the amplifier was changed (switched, or found in update mode)
    };

    const auto good = imageWithBlock (2000, { 1, 13, 0, 189 });
    auto changed = good;
    // changed is a copy, so good keeps its matching checksum for the other cases. Flipping a bit
    // is sure to alter the byte, whatever it held, and leaves the size alone.
    changed[1500] ^= 0x01;   // the block's checksum no longer matches: it counts as no block
    auto none = [] (FakeBootloader&) {};

    const std::vector<Case> cases {
        { "the amplifier runs the image's version", good, none, session::ResultCode::ok, "", { 0, 1 } },
        { "an image for other hardware is refused before the switch", imageWithBlock (2000, { 1, 13, 0, 189 }, "OGM1", 11), none,
          session::ResultCode::wrongAmplifier,
          "the device before the switch to update mode reports OGO1, device type 10, the image is for OGM1, device type 11: "
          "nothing was written",
          {} },
        { "an amplifier already in update mode is checked against the block too",
          imageWithBlock (2000, { 1, 13, 0, 189 }, "OGM1", 11), [] (FakeBootloader& a) { a.status = 0; },
          session::ResultCode::wrongAmplifier,
          "the device in update mode reports OGO1, device type 10, the image is for OGM1, device type 11: nothing was written",
          {}, true },
        { "the amplifier still reports its old version", good, [] (FakeBootloader& a) { a.takesImageVersion = false; },
          session::ResultCode::versionNotInstalled, "the amplifier reports 1.12.0.0 after the update, the image is 1.13.0.189", { 0, 1 },
          true },
        { "an image without a sound block is written and its version not checked", changed,
          [] (FakeBootloader& a) { a.takesImageVersion = false; }, session::ResultCode::ok, "", { 0, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h;
        c.setUp (h.amplifier);
        update::McuFirmwareUpdate session (c.image.data(), static_cast<int32_t> (c.image.size()));
        h.prepare (session);

        EXPECT_EQ (h.runQuietly (session).succeeded(), c.code == session::ResultCode::ok);
        EXPECT_EQ (h.result.code, c.code);
        EXPECT_EQ (h.result.reason, c.failureLine);
        EXPECT_EQ (h.errors, "");
        EXPECT_EQ (h.amplifier.statusWrites, c.statusWrites);

        if (c.code == session::ResultCode::wrongAmplifier)
        {
            // An image for other hardware must be turned away before flash is touched, also where
            // the amplifier was found in update mode and no switch stood in between.
            EXPECT_EQ (h.device.countSent ("WriteFlash"), 0);
        }

        if (c.code != session::ResultCode::ok)
        {
            EXPECT_EQ (h.result.amplifierChanged, c.changed);
            // wrongAmplifier has more than one cause. Here the image is meant for other hardware;
            // in the table of failures above the same code stands for a second device and carries
            // anotherAmplifier.
            EXPECT_EQ (h.result.cause, c.code == session::ResultCode::wrongAmplifier ? session::FailureCause::imageDoesNotFit
                                                                                      : session::FailureCause::none);
        }
    }
}

TEST (McuFirmwareUpdateResult, ASuccessfulRunGivesCode0WithoutContext)
{
    Harness h;
    const auto image = testImage (1000);
    update::McuFirmwareUpdate session (image.data(), 1000);
    h.prepare (session);

    ASSERT_TRUE (h.runQuietly (session).succeeded());
    EXPECT_TRUE (h.result.succeeded());
    // A context belongs to a failure; it must stay empty here although the run passed the steps
    // that give one when they fail.
    EXPECT_EQ (h.result.context, "");
}

TEST (McuFirmwareUpdateResult, AFailedRunTellsItsStepsInOrderAndHandsItsFailureLineToItsResult)
{
    Harness h;
    // A default record is told to the listener like any other and does not keep the run from
    // reaching the write.
    h.amplifier.info = {};
    // Status 0 leaves out the switch, so its line is missing from the expected text. The 10 bytes
    // make a single chunk, refused once and again on the resend, which ends the run.
    h.amplifier.status = 0;
    h.amplifier.acks = { 0, 0 };
    const auto image = testImage (10);
    update::McuFirmwareUpdate session (image.data(), 10);
    h.prepare (session);

    wiretest::CapturedLines captured;
    EXPECT_FALSE (h.runQuietly (session).succeeded());

    EXPECT_EQ (h.output, "");
    EXPECT_EQ (h.errors, "");

    // The text ends with the information: the failed write adds no entry, so the result's reason
    // is the only one of the places checked here that tells of it.
    EXPECT_EQ (h.run.heard, "slot 0\nstatus 0\nstep delay 0 ms\nsending GetFwInfo\nsent GetFwInfo\ninformation\n");
    EXPECT_EQ (h.result.reason, "Failed to write chunk @0x00000000 on the resend after a refusal: last status 0, 0 stale acknowledgements skipped");
    EXPECT_TRUE (captured.lines().empty()) << "the failure line travels in the result, nothing goes to the sink";
}
