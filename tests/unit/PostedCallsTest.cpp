/*
 * Checks that ui::PostedCalls holds queued functions until runNow() or a turn of the message loop
 * runs them, and that ui::ResultReport keeps failure codes and models apart. The queue tests
 * record what ran in a local captured by reference, and pump the loop so that a pending call gets
 * its chance to run.
 */
#include "support/MessageLoop.h"
#include "ui/PostedCalls.h"
#include "ui/states/ResultKind.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

// The window's queue of screen jobs, and the result the result screen is given.

namespace
{
using testsupport::runMessageLoopFor;
} // namespace

TEST (PostedCalls, RunLaterInTheirOrderAndACallMayQueueAnother)
{
    ui::PostedCalls calls;
    std::string ran;

    calls.post ([&] { ran += "a"; });
    // Joining before runNow() fixes the order: "a" is queued before the worker starts, "b" before
    // it ends. "c" is queued only while "b" runs.
    std::thread worker ([&] { calls.post ([&] { ran += "b"; calls.post ([&] { ran += "c"; }); }); });
    worker.join();
    EXPECT_EQ (ran, "") << "nothing runs inside post()";

    calls.runNow();
    EXPECT_EQ (ran, "ab") << "a call queued by a call waits for the next turn";

    runMessageLoopFor (50);
    EXPECT_EQ (ran, "abc");
}

TEST (PostedCalls, DroppedCallsNeverRun)
{
    bool ran = false;
    {
        ui::PostedCalls calls;
        calls.post ([&] { ran = true; });
        calls.dropAll();
        runMessageLoopFor (50);
        EXPECT_FALSE (ran);

        // ran outlives the queue, so a call that ran late would show up in the check below.
        calls.post ([&] { ran = true; });
    } // destroyed before the message loop turns

    runMessageLoopFor (50);
    EXPECT_FALSE (ran);
}

TEST (ResultReport, AModelIsNeverReadAsAFailureCodeNorTheOtherWayRound)
{
    struct Case
    {
        ui::ResultReport report;
        ui::ResultKind kind;
        int failureCode;
        int model;
    };

    // The accessor that does not apply to a kind has to read 0.
    const Case cases[] = {
        { ui::ResultReport::updated(), ui::ResultKind::updated, 0, 0 },
        { ui::ResultReport::upToDate(), ui::ResultKind::upToDate, 0, 0 },
        { ui::ResultReport::failure (16), ui::ResultKind::failed, 16, 0 },
        { ui::ResultReport::failure (-4), ui::ResultKind::failed, -4, 0 },
        { ui::ResultReport::wrongDevice (1), ui::ResultKind::wrongDevice, 0, 1 },
        { ui::ResultReport::wrongDevice (2), ui::ResultKind::wrongDevice, 0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.kind));
        EXPECT_EQ (c.report.kind(), c.kind);
        EXPECT_EQ (c.report.failureCode(), c.failureCode);
        EXPECT_EQ (c.report.model(), c.model);
    }
}
