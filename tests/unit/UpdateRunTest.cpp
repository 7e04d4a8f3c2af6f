#include "update/UpdateRun.h"
#include "update/UpdateProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The update run with a scripted environment: no amplifier, no window, no real waits. The
// progress "bar" is the run's UpdateProgress, and every position it reports is kept.

namespace
{
struct FakeRun
{
    // Script
    update::UpdatePlan plan { true, true, "OG26A0000001" };
    int bluetoothResult = 0;
    int mcuResult = 0;
    std::vector<int> mcuPercents { 0, 40, 100 };
    int scansUntilAmplifierIsBack = 1;   // the scan that finds the amplifier again; 0 = never

    // Record
    std::vector<std::string> events;
    std::vector<std::string> lines;
    std::vector<double> progressHistory;
    double progress = 0.0;
    int sleptMs = 0;
    int scans = 0;
    std::vector<std::string> serialsLookedFor;
    bool connected = true;
    double progressBeforeMcu = -1.0;
    std::unique_ptr<update::UpdateProgress> bar;

    void record (double position)
    {
        progress = position;
        progressHistory.push_back (position);
    }

    update::UpdateRunEnvironment environment()
    {
        bar = std::make_unique<update::UpdateProgress> (plan);
        update::UpdateRunEnvironment env;
        env.sleep = [this] (int ms) { sleptMs += ms; events.push_back ("sleep " + std::to_string (ms)); };
        env.writeLine = [this] (const std::string& line) { lines.push_back (line); };
        env.reportProgress = [this] (update::UpdateProgress::Step step, double fraction) { record (bar->report (step, fraction)); };
        env.enterBluetoothUpdateMode = [this] { events.push_back ("SetFwStatus 2"); };
        env.disconnect = [this] { connected = false; events.push_back ("disconnect"); };
        env.scanAndConnect = [this] (const std::string& serial)
        {
            ++scans;
            events.push_back ("scan");
            serialsLookedFor.push_back (serial);
            connected = scansUntilAmplifierIsBack > 0 && scans >= scansUntilAmplifierIsBack;
            return connected;
        };
        env.hasCurrentDevice = [this] { return connected; };
        env.runBluetoothStage = [this]
        {
            events.push_back ("bluetooth");

            // What the window's listener reports for the module's percentages.
            for (int percent = 0; percent <= 100; ++percent)
                record (bar->report (update::UpdateProgress::Step::bluetoothDownload, percent / 100.0));

            return session::OperationResult::fromNumber (bluetoothResult);
        };
        env.runMcuStage = [this] (const std::function<void (int)>& report)
        {
            events.push_back ("mcu");
            progressBeforeMcu = progress;

            for (int percent : mcuPercents)
                report (percent);

            return session::OperationResult::fromNumber (mcuResult);
        };
        return env;
    }

    int run (bool mcuDue, bool bluetoothDue)
    {
        plan.mcuDue = mcuDue;
        plan.bluetoothDue = bluetoothDue;
        auto env = environment();
        return runUpdate (env, plan).number();
    }

    /** The progress values from the first one equal to from up to (not including) the MCU stage's. */
    bool neverAbove (double ceiling, size_t firstIndex, size_t endIndex) const
    {
        for (size_t i = firstIndex; i < endIndex; ++i)
            if (progressHistory[i] > ceiling + 1e-9)
                return false;

        return true;
    }
};

constexpr size_t bluetoothReports = 101;
} // namespace

TEST (UpdateProgress, EachStepFillsItsShareOfTheBarAsThePlanGivesIt)
{
    using Step = update::UpdateProgress::Step;
    const update::UpdatePlan both { true, true }, mcuOnly { true, false }, bluetoothOnly { false, true };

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
        { "both: MCU 40 %", both, Step::mcuWrite, 0.4, 0.70 },
        { "MCU alone: 40 %", mcuOnly, Step::mcuWrite, 0.4, 0.40 },
        { "MCU alone: no wait step", mcuOnly, Step::amplifierWait, 1.0, 0.0 },
        { "Bluetooth alone: half the download", bluetoothOnly, Step::bluetoothDownload, 0.5, 0.51 },
        { "Bluetooth alone: no MCU step", bluetoothOnly, Step::mcuWrite, 1.0, 0.0 },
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
    EXPECT_DOUBLE_EQ (bar.report (Step::mcuWrite, 0.1), 0.55);
    EXPECT_DOUBLE_EQ (bar.report (Step::bluetoothDownload, 1.0), 0.55);
    EXPECT_DOUBLE_EQ (bar.report (Step::mcuWrite, 0.0), 0.55);
}

TEST (UpdateRun, ACombinedRunStartsAtTwoPercentStaysAtHalfWhileWaitingAndShowsMcuFortyAsSeventy)
{
    FakeRun fake;
    fake.scansUntilAmplifierIsBack = 6; // back after five wait steps

    EXPECT_EQ (fake.run (true, true), 0);

    const std::vector<std::string> start { "SetFwStatus 2", "sleep 3000", "disconnect", "bluetooth" };
    ASSERT_GE (fake.events.size(), start.size());
    EXPECT_EQ (std::vector<std::string> (fake.events.begin(), fake.events.begin() + 4), start);

    ASSERT_GE (fake.progressHistory.size(), 1 + bluetoothReports);
    EXPECT_DOUBLE_EQ (fake.progressHistory.front(), 0.02);

    // The Bluetooth stage ends at 40 %, the wait never passes 50 %.
    EXPECT_DOUBLE_EQ (fake.progressHistory[bluetoothReports], 0.40);
    const size_t mcuStart = fake.progressHistory.size() - fake.mcuPercents.size();
    EXPECT_TRUE (fake.neverAbove (0.5, 1 + bluetoothReports, mcuStart));
    EXPECT_DOUBLE_EQ (fake.progressBeforeMcu, 0.40 + 0.10 * (5 * 4000.0) / 65000.0); // five of the wait's 65 s
    EXPECT_TRUE (std::is_sorted (fake.progressHistory.begin(), fake.progressHistory.end())) << "the bar moved backwards";

    EXPECT_DOUBLE_EQ (fake.progressHistory[mcuStart], 0.50);
    EXPECT_DOUBLE_EQ (fake.progressHistory[mcuStart + 1], 0.70);
    EXPECT_DOUBLE_EQ (fake.progressHistory.back(), 1.0);

    EXPECT_EQ (fake.lines, (std::vector<std::string> { "Found device and connected!", "Updating: 0%", "Updating: 40%", "Updating: 100%" }));
    EXPECT_EQ (fake.sleptMs, 3000 + 5 * 4000);
}

TEST (UpdateRun, AnAmplifierThatNeverComesBackIsWaitedForAbout65SecondsAndThenTheRunFailsWithoutAnMcuStage)
{
    FakeRun fake;
    fake.scansUntilAmplifierIsBack = 0;

    EXPECT_EQ (fake.run (true, true), 19);

    // 17 steps of 4 s: the last one starts at 64 s, before the 65 s are up.
    EXPECT_EQ (fake.sleptMs, 3000 + 17 * 4000);
    EXPECT_DOUBLE_EQ (fake.progress, 0.5);
    EXPECT_TRUE (fake.neverAbove (0.5, 0, fake.progressHistory.size()));
    EXPECT_EQ (std::count (fake.events.begin(), fake.events.end(), "mcu"), 0) << "the MCU stage ran without the amplifier";
    EXPECT_TRUE (fake.lines.empty());
}

TEST (UpdateRun, EveryLookForTheAmplifierAfterTheBluetoothStageAsksForTheIdentifiedSerialNumber)
{
    FakeRun fake;
    fake.scansUntilAmplifierIsBack = 3;

    EXPECT_EQ (fake.run (true, true), 0);
    EXPECT_EQ (fake.serialsLookedFor, (std::vector<std::string> (3, "OG26A0000001")));
}

TEST (UpdateRun, OnlyTheMcuDueTouchesNeitherTheBluetoothModeNorTheConnection)
{
    FakeRun fake;
    EXPECT_EQ (fake.run (true, false), 0);

    EXPECT_EQ (fake.events, (std::vector<std::string> { "mcu" }));
    EXPECT_EQ (fake.progressHistory, (std::vector<double> { 0.0, 0.40, 1.0 }));
    EXPECT_EQ (fake.sleptMs, 0);
}

TEST (UpdateRun, OnlyTheBluetoothDueEndsAfterItsStageWithoutLookingForTheAmplifier)
{
    FakeRun fake;
    fake.bluetoothResult = 0;
    EXPECT_EQ (fake.run (false, true), 0);
    EXPECT_EQ (fake.events, (std::vector<std::string> { "SetFwStatus 2", "sleep 3000", "disconnect", "bluetooth" }));

    // Without an MCU stage to follow, the module's percent is shown as it is.
    EXPECT_DOUBLE_EQ (fake.progress, 1.0);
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

TEST (UpdateRun, NothingDueUpdatesNothing)
{
    FakeRun fake;
    EXPECT_EQ (fake.run (false, false), 0);
    EXPECT_TRUE (fake.events.empty());
}

//==============================================================================
// A stop request (the window is being closed) ends the run at its next step boundary with the
// stopped code, and nothing after that boundary runs.
TEST (UpdateRunStop, AStopEndsTheRunAtTheNextStepBoundary)
{
    const struct
    {
        const char* stopAfter;   // the event after which the stop arrives
        std::vector<std::string> events;
    } cases[] = {
        { "sleep 3000", { "SetFwStatus 2", "sleep 3000", "disconnect" } },
        { "bluetooth", { "SetFwStatus 2", "sleep 3000", "disconnect", "bluetooth" } },
        { "sleep 4000", { "SetFwStatus 2", "sleep 3000", "disconnect", "bluetooth", "scan", "sleep 4000" } },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.stopAfter);
        FakeRun fake;
        fake.scansUntilAmplifierIsBack = 0;
        auto env = fake.environment();
        env.stopRequested = [&fake, &each]
        { return std::find (fake.events.begin(), fake.events.end(), each.stopAfter) != fake.events.end(); };

        EXPECT_EQ (runUpdate (env, update::UpdatePlan { true, true }).code, session::ResultCode::stoppedOnRequest);
        EXPECT_EQ (fake.events, each.events);
    }
}

TEST (UpdateRunStop, TheMcuStagesOwnStopCodeIsTheRunsResult)
{
    FakeRun fake;
    fake.mcuResult = session::codeNumber (session::ResultCode::stoppedOnRequest);
    EXPECT_EQ (fake.run (true, false), 17);
}
