#include "app/ConsoleLineSink.h"
#include "platform/LineSink.h"
#include "update/UpdateRun.h"
#include "update/UpdateSteps.h"
#include "update/UpdateProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The update run with a scripted environment: no amplifier, no window, no real waits. The
// progress "bar" is the run's UpdateProgress, and every position it reports is kept.

namespace
{
/** The amplifier's ports after the Bluetooth stage, by the milliseconds the run has waited since. */
struct PortsFrom
{
    int fromMs;
    std::vector<std::string> names;
};

struct FakeRun
{
    // Script
    update::UpdatePlan plan { true, true, "OG26A0000001" };
    int bluetoothResult = 0;
    bool bluetoothResultIsModules = false;   // bluetoothResult is the module's own code
    int mcuResult = 0;
    std::string mcuReason;               // the MCU stage's reason when it fails
    std::vector<int> mcuPercents { 0, 40, 100 };
    int mcuStepsAfterWrite = -1;         // of the restart, the check, the confirmation told; -1: all three after a success, else none
    int answersFromMs = 0;               // when a scan finds the amplifier again; -1 = never
    bool bluetoothModeSent = true;       // "SetFwStatus" 2 could be sent
    std::vector<PortsFrom> ports { { 0, { "Orvik GO" } } };

    // Record
    std::vector<std::string> events;
    std::vector<std::string> lines; ///< what the run says in the console's lines

    /** Keeps what an observer that words the run would print. */
    struct HeardLines : update::UpdateRunObserver
    {
        explicit HeardLines (std::vector<std::string>& linesToFill) : lines (linesToFill) {}
        void mcuProgress (int percent) override { lines.push_back ("Updating: " + std::to_string (percent) + "%"); }
        void amplifierFoundAgain() override { lines.push_back ("Found device and connected!"); }
        std::vector<std::string>& lines;
    } heard { lines };
    std::vector<double> progressHistory;
    double progress = 0.0;
    int sleptMs = 0;
    int waitedMs = 0;                    // slept since the Bluetooth stage
    bool bluetoothDone = false;
    std::vector<int> scanTimes;          // waitedMs at each scan
    int portLooks = 0;
    std::vector<std::string> serialsLookedFor;
    bool connected = true;
    double progressBeforeMcu = -1.0;
    size_t confirmedAt = 0;              // progressHistory's size when the MCU stage confirmed its image
    std::vector<update::UpdateProgress::Stage> stages; // each stage the bar named, once
    std::unique_ptr<update::UpdateProgress> bar;

    void record (double position)
    {
        progress = position;
        progressHistory.push_back (position);

        if (const auto stage = bar->snapshot().stage; stages.empty() || stages.back() != stage)
            stages.push_back (stage);
    }

    std::vector<std::string> portsNow() const
    {
        std::vector<std::string> listed;

        for (const auto& each : ports)
            if (waitedMs >= each.fromMs)
                listed = each.names;

        return listed;
    }

    update::UpdateRunEnvironment environment()
    {
        bar = std::make_unique<update::UpdateProgress> (plan);
        stages = { bar->snapshot().stage };
        update::UpdateRunEnvironment env;
        env.sleep = [this] (int ms)
        {
            sleptMs += ms;
            waitedMs += bluetoothDone ? ms : 0;
            events.push_back ("sleep " + std::to_string (ms));
        };
        env.observers = { &heard };
        env.reportProgress = [this] (update::UpdateProgress::Step step, double fraction) { record (bar->report (step, fraction)); };
        env.enterBluetoothUpdateMode = [this]
        {
            events.push_back ("SetFwStatus 2");
            return bluetoothModeSent;
        };
        env.disconnect = [this] { connected = false; events.push_back ("disconnect"); };
        env.scanAndConnect = [this] (const std::string& serial)
        {
            events.push_back ("scan");
            scanTimes.push_back (waitedMs);
            serialsLookedFor.push_back (serial);
            connected = answersFromMs >= 0 && waitedMs >= answersFromMs;
            return connected;
        };
        env.hasCurrentDevice = [this] { return connected; };
        env.amplifierPortNames = [this]
        {
            ++portLooks;
            return portsNow();
        };
        env.runBluetoothStage = [this]
        {
            events.push_back ("bluetooth");
            bluetoothDone = true;

            // What the window's listener reports for the module's percentages.
            for (int percent = 0; percent <= 100; ++percent)
                record (bar->report (update::UpdateProgress::Step::bluetoothDownload, percent / 100.0));

            return bluetoothResultIsModules ? session::OperationResult::moduleFailure (session::ModuleCode { bluetoothResult })
                                            : session::OperationResult::fromNumber (bluetoothResult);
        };
        env.runMcuStage = [this] (update::UpdateRunObserver& reports)
        {
            events.push_back ("mcu");
            progressBeforeMcu = progress;

            for (int percent : mcuPercents)
                reports.mcuProgress (percent);

            const int after = mcuStepsAfterWrite >= 0 ? mcuStepsAfterWrite : mcuResult == 0 ? 3 : 0;

            if (after >= 1)
                reports.startRequested();

            if (after >= 2)
                reports.checkingNewImage();

            if (after >= 3)
            {
                confirmedAt = progressHistory.size();
                reports.newImageConfirmed();
            }

            auto result = session::OperationResult::fromNumber (mcuResult);
            result.reason = mcuReason;
            return update::McuStageOutcome { result, mcuResult == 0 ? "1.13.0.189" : "" };
        };
        return env;
    }

    int run (bool mcuDue, bool bluetoothDue, bool lastMcuUpdateUnfinished = false)
    {
        plan.mcuDue = mcuDue;
        plan.bluetoothDue = bluetoothDue;
        plan.lastMcuUpdateUnfinished = lastMcuUpdateUnfinished;
        auto env = environment();
        return runUpdate (env, plan).number();
    }

    /** True when no progress value from firstIndex up to (not including) endIndex is above ceiling. */
    bool neverAbove (double ceiling, size_t firstIndex, size_t endIndex) const
    {
        for (size_t i = firstIndex; i < endIndex; ++i)
            if (progressHistory[i] > ceiling + 1e-9)
                return false;

        return true;
    }

    /** The events without the sleeps. */
    std::vector<std::string> steps() const
    {
        std::vector<std::string> withoutSleeps;

        for (const auto& each : events)
            if (each.rfind ("sleep ", 0) != 0)
                withoutSleeps.push_back (each);

        return withoutSleeps;
    }
};

constexpr size_t bluetoothReports = 101;
constexpr size_t mcuReportsAfterWrite = 4; // the restart begun and ended, the check begun and ended

/** Every line handed to the line sink while it lives, with its stream. */
struct SinkLines
{
    SinkLines()
    {
        platform::setLineSink ([this] (platform::LineStream stream, const std::string& line)
                               { (stream == platform::LineStream::failure ? failures : reports).push_back (line); });
    }

    ~SinkLines() { app::installConsoleLineSink(); }

    std::vector<std::string> reports;
    std::vector<std::string> failures;
};

/** What an observer heard, one text per call. */
struct HeardRun : update::UpdateRunObserver
{
    void mcuProgress (int percent) override { heard.push_back ("progress " + std::to_string (percent)); }

    void stageEnded (update::UpdateStage stage, const session::OperationResult& result, const std::string& installed) override
    {
        heard.push_back ((stage == update::UpdateStage::mcu ? "mcu " : "bluetooth ") + std::to_string (result.number()) + " "
                         + (installed.empty() ? "-" : installed) + " " + result.failureText());
    }

    std::vector<std::string> heard;
};
} // namespace

TEST (UpdateProgress, EachStepFillsItsShareOfTheBarAsThePlanGivesIt)
{
    using Step = update::UpdateProgress::Step;
    const update::UpdatePlan both { true, true }, mcuOnly { true, false }, bluetoothOnly { false, true };
    const update::UpdatePlan mcuFirst { true, true, "", true }, unfinishedMcuOnly { true, false, "", true };

    const struct
    {
        const char* name;
        update::UpdatePlan plan;
        Step step;
        double fraction;
        double position;
    } cases[] = {
        { "both: the switch", both, Step::bluetoothModeSwitch, 1.0, 0.02 },
        { "both: half the download", both, Step::bluetoothDownload, 0.5, 0.21 },
        { "both: the whole download", both, Step::bluetoothDownload, 1.0, 0.40 },
        { "both: the whole wait", both, Step::amplifierWait, 1.0, 0.50 },
        { "both: a wait past its bound", both, Step::amplifierWait, 1.7, 0.50 },
        { "both: MCU 40 %", both, Step::mcuWrite, 0.4, 0.68 },
        { "both: the whole write", both, Step::mcuWrite, 1.0, 0.95 },
        { "both: back after the restart", both, Step::mcuRestart, 1.0, 0.985 },
        { "MCU alone: 40 %", mcuOnly, Step::mcuWrite, 0.4, 0.36 },
        { "MCU alone: the whole write", mcuOnly, Step::mcuWrite, 1.0, 0.90 },
        { "MCU alone: the restart begins", mcuOnly, Step::mcuRestart, 0.0, 0.90 },
        { "MCU alone: back after the restart", mcuOnly, Step::mcuRestart, 1.0, 0.97 },
        { "MCU alone: the image confirmed", mcuOnly, Step::mcuCheck, 1.0, 1.0 },
        { "MCU alone: no wait step", mcuOnly, Step::amplifierWait, 1.0, 0.0 },
        { "unfinished MCU alone: 40 %", unfinishedMcuOnly, Step::mcuWrite, 0.4, 0.36 },
        { "Bluetooth alone: half the download", bluetoothOnly, Step::bluetoothDownload, 0.5, 0.51 },
        { "Bluetooth alone: no MCU step", bluetoothOnly, Step::mcuWrite, 1.0, 0.0 },
        { "Bluetooth alone: no MCU check", bluetoothOnly, Step::mcuCheck, 1.0, 0.0 },
        { "MCU first: 40 %", mcuFirst, Step::mcuWrite, 0.4, 0.18 },
        { "MCU first: the image confirmed", mcuFirst, Step::mcuCheck, 1.0, 0.50 },
        { "MCU first: then the switch", mcuFirst, Step::bluetoothModeSwitch, 1.0, 0.52 },
        { "MCU first: half the download", mcuFirst, Step::bluetoothDownload, 0.5, 0.76 },
        { "MCU first: no wait step", mcuFirst, Step::amplifierWait, 1.0, 0.0 },
    };

    for (const auto& each : cases)
    {
        update::UpdateProgress bar (each.plan);
        EXPECT_DOUBLE_EQ (bar.report (each.step, each.fraction), each.position) << each.name;
        EXPECT_DOUBLE_EQ (bar.position(), each.position) << each.name;
    }
}

TEST (UpdateProgress, TheBarNeverMovesBackwards)
{
    using Step = update::UpdateProgress::Step;
    update::UpdateProgress bar (update::UpdatePlan { true, true });

    // The module's 79 % and 80 %, then a late report of the download once the MCU write began.
    const auto at79 = bar.report (Step::bluetoothDownload, 0.79);
    EXPECT_GT (bar.report (Step::bluetoothDownload, 0.80), at79);
    EXPECT_DOUBLE_EQ (bar.report (Step::mcuWrite, 0.1), 0.545);
    EXPECT_DOUBLE_EQ (bar.report (Step::bluetoothDownload, 1.0), 0.545);
    EXPECT_DOUBLE_EQ (bar.report (Step::mcuWrite, 0.0), 0.545);
    EXPECT_EQ (bar.snapshot().stage, update::UpdateProgress::Stage::writingFirmware) << "a late report moved the stage back";
}

TEST (UpdateRun, ACombinedRunStartsAtTwoPercentStaysAtHalfWhileWaitingAndShowsMcuFortyAsSixtyEight)
{
    FakeRun fake;
    fake.ports = { { 0, {} }, { 2000, { "Orvik GO" } } }; // the amplifier's ports come back after 2 s
    fake.answersFromMs = 2000;

    EXPECT_EQ (fake.run (true, true), 0);

    // Let go of at once after the switch: the Bluetooth stage waits for the module itself.
    const std::vector<std::string> start { "SetFwStatus 2", "disconnect", "bluetooth" };
    ASSERT_GE (fake.events.size(), start.size());
    EXPECT_EQ (std::vector<std::string> (fake.events.begin(), fake.events.begin() + 3), start);

    ASSERT_GE (fake.progressHistory.size(), 1 + bluetoothReports);
    EXPECT_DOUBLE_EQ (fake.progressHistory.front(), 0.02);

    // The Bluetooth stage ends at 40 %, the wait never passes 50 %.
    EXPECT_DOUBLE_EQ (fake.progressHistory[bluetoothReports], 0.40);
    const size_t mcuStart = fake.progressHistory.size() - fake.mcuPercents.size() - mcuReportsAfterWrite;
    EXPECT_TRUE (fake.neverAbove (0.5, 1 + bluetoothReports, mcuStart));
    EXPECT_DOUBLE_EQ (fake.progressBeforeMcu, 0.40 + 0.10 * 2000.0 / 65000.0); // two of the wait's 65 s
    EXPECT_TRUE (std::is_sorted (fake.progressHistory.begin(), fake.progressHistory.end())) << "the bar moved backwards";

    EXPECT_DOUBLE_EQ (fake.progressHistory[mcuStart], 0.50);
    EXPECT_DOUBLE_EQ (fake.progressHistory[mcuStart + 1], 0.68);
    EXPECT_DOUBLE_EQ (fake.progressHistory.back(), 1.0);

    EXPECT_EQ (fake.lines, (std::vector<std::string> { "Found device and connected!", "Updating: 0%", "Updating: 40%", "Updating: 100%" }));
    EXPECT_EQ (fake.sleptMs, 2000);
}

TEST (UpdateRun, TheWaitForTheAmplifierEndsWhenItsPortsAreBackAndScansOnlyWhenAPortAppearsOrNowAndThen)
{
    const struct
    {
        const char* name;
        std::vector<PortsFrom> ports;
        int answersFromMs;
        std::vector<int> scanTimes;
    } cases[] = {
        { "still listed at first, gone, back after 3 s", { { 0, { "Orvik GO" } }, { 1000, {} }, { 3000, { "Orvik GO" } } }, 3000, { 0, 3000 } },
        { "back at once", { { 0, { "Orvik GO" } } }, 0, { 0 } },
        { "listed throughout, answering after 6 s", { { 0, { "Orvik GO" } } }, 6000, { 0, 4000, 8000 } },
        { "a second port of the same name", { { 0, { "Orvik GO" } }, { 500, { "Orvik GO", "Orvik GO" } } }, 500, { 0, 500 } },
        { "another amplifier's port leaves", { { 0, { "Orvik GO 2", "Orvik GO" } }, { 300, { "Orvik GO" } } }, 900, { 0, 4000 } },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.name);
        FakeRun fake;
        fake.ports = each.ports;
        fake.answersFromMs = each.answersFromMs;

        EXPECT_EQ (fake.run (true, true), 0);
        EXPECT_EQ (fake.scanTimes, each.scanTimes);
        EXPECT_EQ (fake.waitedMs, each.scanTimes.back()) << "the wait went on after the amplifier was back";
        EXPECT_EQ (std::count (fake.lines.begin(), fake.lines.end(), "Found device and connected!"), 1);

        // The port names are looked at every 100 ms while it waits.
        EXPECT_EQ (fake.portLooks, 1 + fake.waitedMs / update::amplifierPollMs);
        EXPECT_EQ (fake.sleptMs, fake.waitedMs);
        EXPECT_TRUE (std::all_of (fake.events.begin(), fake.events.end(), [] (const std::string& e) { return e.rfind ("sleep ", 0) != 0 || e == "sleep 100"; }));
    }
}

TEST (UpdateRun, AnAmplifierThatNeverComesBackIsWaitedFor65SecondsAndThenTheRunFailsWithoutAnMcuStage)
{
    FakeRun fake;
    fake.ports = { { 0, {} } };
    fake.answersFromMs = -1;

    EXPECT_EQ (fake.run (true, true), 19);

    EXPECT_EQ (fake.sleptMs, 65000);
    EXPECT_EQ (fake.scanTimes, std::vector<int> { 0 }) << "no amplifier port was ever listed: nothing to scan";
    EXPECT_DOUBLE_EQ (fake.progress, 0.5);
    EXPECT_TRUE (fake.neverAbove (0.5, 0, fake.progressHistory.size()));
    EXPECT_EQ (std::count (fake.events.begin(), fake.events.end(), "mcu"), 0) << "the MCU stage ran without the amplifier";
    EXPECT_TRUE (fake.lines.empty());
}

TEST (UpdateRun, EveryLookForTheAmplifierAfterTheBluetoothStageAsksForTheIdentifiedSerialNumber)
{
    // Another amplifier stays plugged in; ours never comes back. It is asked every 4 s.
    FakeRun fake;
    fake.ports = { { 0, { "Orvik Another GO" } } };
    fake.answersFromMs = -1;

    EXPECT_EQ (fake.run (true, true), 19);
    EXPECT_EQ (fake.scanTimes.size(), 1u + 65000 / 4000);
    EXPECT_EQ (fake.serialsLookedFor, (std::vector<std::string> (fake.scanTimes.size(), "OG26A0000001")));
}

TEST (UpdateRun, OnlyTheMcuDueTouchesNeitherTheBluetoothModeNorTheConnection)
{
    for (const bool unfinished : { false, true })
    {
        FakeRun fake;
        EXPECT_EQ (fake.run (true, false, unfinished), 0);

        EXPECT_EQ (fake.events, (std::vector<std::string> { "mcu" }));
        const std::vector<double> expected { 0.0, 0.36, 0.90, 0.90, 0.97, 0.97, 1.0 };
        ASSERT_EQ (fake.progressHistory.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (fake.progressHistory[i], expected[i], 1e-12) << i;
        EXPECT_EQ (fake.sleptMs, 0);
    }
}

TEST (UpdateRun, OnlyTheBluetoothDueEndsAfterItsStageWithoutLookingForTheAmplifier)
{
    FakeRun fake;
    fake.bluetoothResult = 0;
    EXPECT_EQ (fake.run (false, true), 0);
    EXPECT_EQ (fake.events, (std::vector<std::string> { "SetFwStatus 2", "disconnect", "bluetooth" }));
    EXPECT_EQ (fake.portLooks, 0);

    // Without an MCU stage to follow, the module's percent is shown as it is.
    EXPECT_DOUBLE_EQ (fake.progress, 1.0);
}

// A switch to Bluetooth update mode that could not be sent ends the run with its code: the
// module would never answer, and the amplifier still runs its firmware.
TEST (UpdateRun, ABluetoothModeSwitchThatCannotBeSentEndsTheRunWithCode12)
{
    for (const auto mcuDue : { false, true })
    {
        SCOPED_TRACE (mcuDue ? "both due" : "only the module due");
        FakeRun fake;
        fake.bluetoothModeSent = false;
        EXPECT_EQ (fake.run (mcuDue, true), 12);
        EXPECT_EQ (fake.events, (std::vector<std::string> { "SetFwStatus 2", "disconnect" }));
    }
}

TEST (UpdateRun, TheResultFollowsBothStages)
{
    const struct
    {
        int bluetoothResult;
        int mcuResult;
        int expected;
        bool mcuRuns;
    } cases[] = {
        { 0, 0, 0, true },
        { 0, 16, 16, true },
        { -4, 0, -4, true },     // incomplete Bluetooth update: the MCU is still updated, -4 reported
        { -4, 16, 16, true },
        { -2, 0, -2, false },    // module not found: the run ends before the MCU stage
        { -6, 0, -6, false },
        { -3, 0, -3, false },
        { -65535, 0, -65535, false },
        { 17, 0, 17, false },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (std::to_string (each.bluetoothResult) + " / " + std::to_string (each.mcuResult));
        FakeRun fake;
        fake.bluetoothResult = each.bluetoothResult;
        fake.mcuResult = each.mcuResult;
        EXPECT_EQ (fake.run (true, true), each.expected);
        EXPECT_EQ (fake.events.back() == "mcu", each.mcuRuns);
    }
}

TEST (UpdateRun, AModuleCodeEndsTheRunBeforeTheMcuStageAndStaysTheModules)
{
    // Equal in number to our incomplete Bluetooth stage and to our wrong amplifier, but the module's.
    for (const int moduleCode : { -4, 18, 42 })
    {
        SCOPED_TRACE (moduleCode);
        FakeRun fake;
        fake.bluetoothResult = moduleCode;
        fake.bluetoothResultIsModules = true;
        auto env = fake.environment();
        const auto result = runUpdate (env, fake.plan);

        EXPECT_EQ (result.number(), moduleCode);
        EXPECT_TRUE (result.isModuleCode());
        EXPECT_EQ (result.moduleCode, session::ModuleCode { moduleCode });
        EXPECT_FALSE (result.succeeded());
        EXPECT_EQ (fake.steps(), (std::vector<std::string> { "SetFwStatus 2", "disconnect", "bluetooth" }));
    }
}

TEST (UpdateRun, NothingDueUpdatesNothing)
{
    FakeRun fake;
    EXPECT_EQ (fake.run (false, false), 0);
    EXPECT_TRUE (fake.events.empty());
}

//==============================================================================
// An amplifier found in update mode whose Bluetooth module is also behind: its MCU image is
// completed first, and only an amplifier that runs its verified firmware again is switched to
// Bluetooth update mode.
TEST (UpdateRunMcuFirst, TheMcuStageRunsFirstAndTheBluetoothStageAfterItWithoutWaitingForTheAmplifier)
{
    FakeRun fake;
    EXPECT_EQ (fake.run (true, true, true), 0);

    EXPECT_EQ (fake.events, (std::vector<std::string> { "mcu", "SetFwStatus 2", "disconnect", "bluetooth" }));
    EXPECT_EQ (fake.portLooks, 0);
    EXPECT_EQ (fake.lines, (std::vector<std::string> { "Updating: 0%", "Updating: 40%", "Updating: 100%" }));

    // MCU 40 % is 18 %, the confirmed image 50 %, the switch 52 %, the download fills the rest;
    // never backwards.
    ASSERT_EQ (fake.progressHistory.size(), fake.mcuPercents.size() + mcuReportsAfterWrite + 1 + bluetoothReports);
    EXPECT_DOUBLE_EQ (fake.progressHistory[1], 0.18);
    EXPECT_DOUBLE_EQ (fake.progressHistory[2 + mcuReportsAfterWrite], 0.50);
    EXPECT_DOUBLE_EQ (fake.progressHistory[3 + mcuReportsAfterWrite], 0.52);
    EXPECT_DOUBLE_EQ (fake.progressHistory.back(), 1.0);
    EXPECT_TRUE (std::is_sorted (fake.progressHistory.begin(), fake.progressHistory.end())) << "the bar moved backwards";
}

TEST (UpdateRunMcuFirst, AFailedMcuStageEndsTheRunBeforeTheBluetoothStageAndTheBluetoothResultEndsIt)
{
    const struct
    {
        int mcuResult;
        int bluetoothResult;
        int expected;
        std::vector<std::string> events;
    } cases[] = {
        { 16, 0, 16, { "mcu" } },    // left in update mode: never switched to Bluetooth update mode
        { 20, 0, 20, { "mcu" } },
        { 17, 0, 17, { "mcu" } },
        { 0, -2, -2, { "mcu", "SetFwStatus 2", "disconnect", "bluetooth" } },
        { 0, -4, -4, { "mcu", "SetFwStatus 2", "disconnect", "bluetooth" } },
        { 0, 42, 42, { "mcu", "SetFwStatus 2", "disconnect", "bluetooth" } },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (std::to_string (each.mcuResult) + " / " + std::to_string (each.bluetoothResult));
        FakeRun fake;
        fake.mcuResult = each.mcuResult;
        fake.bluetoothResult = each.bluetoothResult;

        EXPECT_EQ (fake.run (true, true, true), each.expected);
        EXPECT_EQ (fake.events, each.events);
    }
}

//==============================================================================
// A stop request (the window is being closed) ends the run at its next step boundary, or a wait
// at its next look, with the stopped code, and nothing after that runs.
TEST (UpdateRunStop, AStopEndsTheRunAtTheNextStepBoundary)
{
    const struct
    {
        const char* stopAfter;   // the event after which the stop arrives; null: from the start
        bool mcuFirst;
        std::vector<std::string> events;
    } cases[] = {
        { nullptr, false, {} },
        { "disconnect", false, { "SetFwStatus 2", "disconnect" } },
        { "bluetooth", false, { "SetFwStatus 2", "disconnect", "bluetooth" } },
        { "scan", false, { "SetFwStatus 2", "disconnect", "bluetooth", "scan", "sleep 100" } },
        { "mcu", true, { "mcu" } },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.stopAfter == nullptr ? "start" : each.stopAfter);
        FakeRun fake;
        fake.answersFromMs = -1;
        auto env = fake.environment();
        env.stopRequested = [&fake, &each]
        { return each.stopAfter == nullptr || std::find (fake.events.begin(), fake.events.end(), each.stopAfter) != fake.events.end(); };

        EXPECT_EQ (runUpdate (env, update::UpdatePlan { true, true, "", each.mcuFirst }).code, session::ResultCode::stoppedOnRequest);
        EXPECT_EQ (fake.events, each.events);
    }
}

TEST (UpdateRunStop, TheMcuStagesOwnStopCodeIsTheRunsResult)
{
    FakeRun fake;
    fake.mcuResult = session::codeNumber (session::ResultCode::stoppedOnRequest);
    EXPECT_EQ (fake.run (true, false), 17);
}

//==============================================================================
// A failure travels with its reason: the run says it on standard error once, for the MCU stage and
// the wait for the amplifier (the Bluetooth stage's own lines say how it ended), and its observers
// hear how each stage ended.
TEST (UpdateRunReasons, TheRunSaysTheReasonOfTheMcuStageAndOfTheWaitOnceAndTellsItsObserversEveryStage)
{
    const std::string chunkLine = "Failed to write chunk @0x00000100 on the first attempt: no reply within 3000 ms, 0 stale acknowledgements skipped";
    const std::string notBackLine = "The amplifier OG26A0000001 did not come back within 65 s after the Bluetooth update";
    const struct
    {
        const char* name;
        int bluetoothResult;
        int mcuResult;
        int answersFromMs;
        std::vector<std::string> failures;
        std::vector<std::string> heard;
    } cases[] = {
        { "both installed", 0, 0, 0, {},
          { "bluetooth 0 1.07 ", "progress 0", "progress 40", "progress 100", "mcu 0 1.13.0.189 " } },
        { "a chunk not acknowledged", 0, 16, 0, { chunkLine },
          { "bluetooth 0 1.07 ", "progress 0", "progress 40", "progress 100", "mcu 16 - " + chunkLine } },
        { "the module not ready", -2, 0, 0, {},
          { "bluetooth -2 - The Bluetooth module did not report itself ready within 6 s of the switch to Bluetooth update mode" } },
        { "the amplifier not back", 0, 0, -1, { notBackLine }, { "bluetooth 0 1.07 " } },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.name);
        FakeRun fake;
        fake.plan.bluetoothTarget = "1.07";
        fake.bluetoothResult = each.bluetoothResult;
        fake.mcuResult = each.mcuResult;
        fake.mcuReason = each.mcuResult != 0 ? chunkLine : "";
        fake.answersFromMs = each.answersFromMs;
        fake.ports = { { 0, each.answersFromMs < 0 ? std::vector<std::string>() : std::vector<std::string> { "Orvik GO" } } };

        auto env = fake.environment();
        const auto bluetoothStage = env.runBluetoothStage;
        env.runBluetoothStage = [&bluetoothStage]
        {
            // The stage's real result for a silent module: code and reason.
            auto result = bluetoothStage();
            return result.code == session::ResultCode::bluetoothModuleSilent
                       ? update::BluetoothDownloadOutcome { result.number(), 0, false }.result()
                       : result;
        };
        HeardRun first, second;
        env.observers = { &first, &second };

        SinkLines sink;
        runUpdate (env, fake.plan);

        EXPECT_EQ (sink.failures, each.failures);
        EXPECT_EQ (first.heard, each.heard);
        EXPECT_EQ (second.heard, each.heard);
    }
}

//==============================================================================
// The bar through whole runs: it never goes back, and it is full only once the amplifier has
// confirmed its new image; the stage follows the steps.
TEST (UpdateRunProgress, TheBarIsFullOnlyAtTheConfirmedImageAndTheStageFollowsTheSteps)
{
    using Stage = update::UpdateProgress::Stage;

    const struct
    {
        const char* name;
        bool bluetoothDue;
        int mcuResult;
        int stepsAfterWrite;
        double highest;
        std::vector<Stage> stages;
    } cases[] = {
        { "MCU alone, confirmed", false, 0, -1, 1.0,
          { Stage::preparing, Stage::writingFirmware, Stage::restarting, Stage::checkingFirmware } },
        { "MCU alone, not started (20)", false, 20, 2, 0.97,
          { Stage::preparing, Stage::writingFirmware, Stage::restarting, Stage::checkingFirmware } },
        { "MCU alone, not back (19)", false, 19, 1, 0.90, { Stage::preparing, Stage::writingFirmware, Stage::restarting } },
        { "Bluetooth and MCU, confirmed", true, 0, -1, 1.0,
          { Stage::updatingBluetooth, Stage::restarting, Stage::writingFirmware, Stage::restarting, Stage::checkingFirmware } },
        { "Bluetooth and MCU, the final status write fails (12)", true, 12, 0, 0.95,
          { Stage::updatingBluetooth, Stage::restarting, Stage::writingFirmware } },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.name);
        FakeRun fake;
        fake.mcuResult = each.mcuResult;
        fake.mcuStepsAfterWrite = each.stepsAfterWrite;
        fake.ports = { { 0, {} }, { 1000, { "Orvik GO" } } }; // back a second after the module's download
        fake.answersFromMs = 1000;
        fake.mcuPercents.clear();

        for (int percent = 0; percent <= 100; ++percent)
            fake.mcuPercents.push_back (percent);

        EXPECT_EQ (fake.run (true, each.bluetoothDue), each.mcuResult);

        EXPECT_TRUE (std::is_sorted (fake.progressHistory.begin(), fake.progressHistory.end())) << "the bar moved backwards";
        const auto endOfCheck = each.mcuResult == 0 ? fake.confirmedAt : fake.progressHistory.size();
        ASSERT_GT (endOfCheck, 0u);
        EXPECT_LT (fake.progressHistory[endOfCheck - 1], 1.0) << "full before the image was confirmed";
        EXPECT_DOUBLE_EQ (fake.progressHistory.back(), each.highest);
        EXPECT_EQ (fake.stages, each.stages);
    }
}

// The time left of the write, from the rate it has kept so far, on a scripted clock.
TEST (UpdateProgressTimeLeft, TheCurrentStepsRateSinceItBeganGivesTheTimeLeft)
{
    using Step = update::UpdateProgress::Step;
    double now = 100.0;
    update::UpdateProgress bar (update::UpdatePlan { true, true }, [&now] { return now; });

    const struct
    {
        double atSeconds;
        Step step;
        double fraction;
        std::optional<double> secondsLeft;
    } reports[] = {
        { 100.0, Step::bluetoothModeSwitch, 1.0, std::nullopt },   // no rate for the switch
        { 100.0, Step::bluetoothDownload, 0.0, std::nullopt },     // the download begins
        { 100.2, Step::bluetoothDownload, 0.10, std::nullopt },    // too soon for a rate
        { 110.0, Step::bluetoothDownload, 0.50, 10.0 },            // 5 % a second
        { 111.0, Step::amplifierWait, 0.01, std::nullopt },        // a wait has no rate
        { 120.0, Step::mcuWrite, 0.0, std::nullopt },              // the write begins anew
        { 130.0, Step::mcuWrite, 0.05, 190.0 },                    // 0.5 % a second
        { 140.0, Step::mcuWrite, 0.25, 60.0 },                     // faster since: 25 % in 20 s
        { 141.0, Step::bluetoothDownload, 1.0, 60.0 },             // a late report of the download
        { 150.0, Step::mcuRestart, 0.0, std::nullopt },            // the restart has no rate
    };

    for (const auto& each : reports)
    {
        SCOPED_TRACE (each.atSeconds);
        now = each.atSeconds;
        bar.report (each.step, each.fraction);
        const auto left = bar.snapshot().secondsLeft;
        ASSERT_EQ (left.has_value(), each.secondsLeft.has_value());

        if (left)
            EXPECT_NEAR (*left, *each.secondsLeft, 1e-9);
    }
}
