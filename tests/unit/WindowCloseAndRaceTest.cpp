#include "support/TestProcess.h"
#include "ui/MainComponent.h"
#include "ui/states/BackgroundTask.h"
#include "ui/states/ConnectedAppState.h"
#include "ui/states/ConnectingAppState.h"
#include "ui/states/InitialAppState.h"
#include "ui/states/StateCompletion.h"
#include "ui/states/TroubleshootingAppState.h"
#include "ui/states/UpdateResultAppState.h"
#include "unit/MainComponentFixture.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

// Closing the window in every kind of state, and results of background work that arrive after
// the state that started them has been replaced. MainComponent off the desktop, on this test's
// message thread; the device manager sees an empty folder of virtual MIDI ports.

namespace
{
using namespace windowunit;

/** Waits (without running the message loop, so nothing posted can land) until condition holds. */
template <typename Condition>
bool waitWithoutMessages (Condition&& condition, int timeoutMs)
{
    return testsupport::waitUntil (std::forward<Condition> (condition), timeoutMs);
}

/** Stands in for the update run: a task that works until it is asked to stop, and asks before
    the window closes while it works, as the updating state does. */
class LongRunState : public ui::AppState
{
public:
    explicit LongRunState (std::atomic<bool>& stopSeen) : stopped (stopSeen) {}

    void enter (ui::WindowController&) override
    {
        task.start ([this]
                    {
                        while (! stopFlag)
                            std::this_thread::sleep_for (std::chrono::milliseconds (5));

                        stopped = true;
                    });
    }

    bool isBusy() const override { return task.isRunning(); }
    bool asksBeforeClosing() const override { return task.isRunning(); }
    void requestStop() override { stopFlag = true; }
    bool sendsFarewellOnClose() const override { return false; }

private:
    std::atomic<bool>& stopped;
    std::atomic<bool> stopFlag { false };
    ui::BackgroundTask task;
};

/** Keeps the flag a stand-in run sets when it stops. A run still working when a test ends stops
    only when the fixture destroys the window, after the test's own locals are gone, so the flag
    must outlive the test body. */
class WindowCloseAndRaceTest : public MainComponentFixture
{
protected:
    std::atomic<bool> stopped { false };
};
} // namespace

//==============================================================================
TEST_F (WindowCloseAndRaceTest, ClosingOutsideAnUpdateQuitsAtOnceWithoutAsking)
{
    struct Case
    {
        const char* name;
        std::function<void (ui::WindowController&)> reach;
    };

    const Case cases[] = {
        { "initial", [] (ui::WindowController&) {} },
        { "troubleshooting", [] (ui::WindowController& c) { c.setState (std::make_unique<ui::TroubleshootingAppState>()); } },
        { "result", [] (ui::WindowController& c) { c.setState (std::make_unique<ui::UpdateResultAppState> (ui::ResultReport::failure (16))); } },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.name);
        quitRequests = 0;
        each.reach (window());
        runMessageLoopFor (50);
        manager().startMonitoring();

        component->closeRequested();

        EXPECT_EQ (quitRequests, 1);
        EXPECT_FALSE (component->isAskingBeforeClosing());
        EXPECT_FALSE (manager().isMonitoring());
    }
}

TEST_F (WindowCloseAndRaceTest, ClosingDuringAnUpdateAsksAndKeepUpdatingChangesNothing)
{
    window().setState (std::make_unique<LongRunState> (stopped));

    component->closeRequested();
    runMessageLoopFor (50);

    auto& dialog = part<ui::UpdateInProgressDialog> ("updateDialog");
    auto& keepUpdating = button ("keepUpdating");
    auto& closeAnyway = button ("closeAnyway");
    ASSERT_TRUE (dialog.isVisible());
    ASSERT_TRUE (component->isAskingBeforeClosing());
    EXPECT_EQ (quitRequests, 0);
    const auto texts = dialog.shownTexts();
    EXPECT_EQ (texts[0], "Update in progress");
    EXPECT_TRUE (texts[1].contains ("without working firmware"));
    EXPECT_EQ (keepUpdating.getButtonText(), "Keep Updating");
    EXPECT_EQ (closeAnyway.getButtonText(), "Close Anyway");

    // Covers the whole window, on top; the window tests click the buttons at these places.
    EXPECT_EQ (dialog.getBounds(), component->getLocalBounds());
    EXPECT_TRUE (clickAt ({ 187, 344 + 20 }, "keepUpdating"));
    EXPECT_TRUE (clickAt ({ 187, 394 + 20 }, "closeAnyway"));
    EXPECT_EQ (component->getIndexOfChildComponent (&dialog), component->getNumChildComponents() - 1);

    // "Keep Updating" is the default answer: Return chooses it.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (dialog.isVisible());

    component->closeRequested();
    keepUpdating.triggerClick();
    runMessageLoopFor (50);

    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (quitRequests, 0);
    EXPECT_FALSE (stopped);
    EXPECT_TRUE (window().getState().isBusy());
}

TEST_F (WindowCloseAndRaceTest, CloseAnywayStopsTheRunAndQuitsWithoutWaitingForIt)
{
    window().setState (std::make_unique<LongRunState> (stopped));

    component->closeRequested();
    button ("closeAnyway").triggerClick();
    runMessageLoopFor (50);

    EXPECT_EQ (quitRequests, 1);
    EXPECT_TRUE (waitWithoutMessages ([&] { return stopped.load(); }, 2000)) << "the run was not asked to stop";
}

TEST_F (WindowCloseAndRaceTest, DestroyingTheWindowDuringARunStopsTheRunInsteadOfWaitingForItsEnd)
{
    window().setState (std::make_unique<LongRunState> (stopped));

    const auto start = std::chrono::steady_clock::now();
    updater.reset();

    EXPECT_TRUE (stopped);
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));
}

//==============================================================================
// Late results: each is held back (the message loop does not run) until a click has replaced
// the state that started the work, then let through.

TEST_F (WindowCloseAndRaceTest, AConnectionResultAfterGoBackAndRetryIsDropped)
{
    // The connect task has ended and posted its result; before that result is delivered, the
    // hook waits for the task to be gone and clicks "Go Back & Retry" (a monitoring tick could
    // do the same).
    bool clicked = false;
    ui::StateCompletion::hookBeforeDelivery() = [&]
    {
        if (std::exchange (clicked, true))
            return;

        waitWithoutMessages ([&] { return ! window().getState().isBusy(); }, 10000);
        press (button ("goBack"));
    };

    click ("troubleshooting");
    press (button ("reinstall"));

    for (int waited = 0; ! clicked && waited < 10000; waited += 10)
        runMessageLoopFor (10);

    runMessageLoopFor (200);
    ui::StateCompletion::hookBeforeDelivery() = nullptr;
    ASSERT_TRUE (clicked);

    // The initial screen stays; the late result neither brings the page back nor shows its toast.
    EXPECT_TRUE (messageScreen().isVisible());
    EXPECT_FALSE (part ("troubleshootingScreen").isVisible());
    EXPECT_EQ (messageScreen().shownActionText(), "OK. Go Next");
    EXPECT_FALSE (toast().isVisible());
    EXPECT_TRUE (manager().isMonitoring());
}

/** An identification that takes as long as the test wants: it waits until released or asked to
    stop, and then answers with what the test gave it. */
struct HeldIdentification
{
    std::atomic<bool> released { false }, stopSeen { false }, running { false };
    update::Identification answer;

    ui::ConnectedAppState::Identify function()
    {
        return [this] (const update::StopCheck& stopRequested)
        {
            running = true;

            while (! released && ! stopRequested())
                std::this_thread::sleep_for (std::chrono::milliseconds (2));

            stopSeen = stopRequested();
            return answer;
        };
    }
};

TEST_F (WindowCloseAndRaceTest, TheWindowKeepsWorkingWhileTheAmplifierIsIdentifiedAndShowsWhatWasFound)
{
    HeldIdentification identification;
    identification.answer.outcome = update::Identification::Outcome::updateDue;
    identification.answer.serial = "OG26A0000001";
    identification.answer.rows = { "1.12.0.0 -> 1.13.0.189", "1.07", update::UpdatePlan { true, false } };

    ui::ConnectingAppState::showScreen (window().view());
    window().setState (std::make_unique<ui::ConnectedAppState> (identification.function()));
    ASSERT_TRUE (waitWithoutMessages ([&] { return identification.running.load(); }, 5000));

    // The message thread is free: posted work runs, the connecting screen stays, and a click
    // that would leave the state is ignored while the identification runs, as during the scan.
    bool posted = false;
    window().view().post ([&posted] { posted = true; });
    runMessageLoopFor (100);
    EXPECT_TRUE (posted) << "the message thread is blocked";
    EXPECT_TRUE (window().getState().isBusy());
    EXPECT_FALSE (window().getState().sendsFarewellOnClose()) << "the amplifier's mode is not known yet";
    press (button ("goBack"));
    runMessageLoopFor (50);
    EXPECT_FALSE (part ("connectedScreen").isVisible());
    EXPECT_EQ (messageScreen().shownActionText(), "Connecting...");

    identification.released = true;
    ASSERT_TRUE (runMessageLoopUntil ([this] { return part ("connectedScreen").isVisible(); }, 5000));
    EXPECT_FALSE (identification.stopSeen);
    EXPECT_TRUE (window().getOfferedPlan().mcuDue);
    EXPECT_TRUE (window().getState().sendsFarewellOnClose());
}

TEST_F (WindowCloseAndRaceTest, ClosingWhileTheAmplifierIsIdentifiedQuitsAtOnceStopsItAndSaysNoFarewell)
{
    HeldIdentification identification;
    window().setState (std::make_unique<ui::ConnectedAppState> (identification.function()));
    ASSERT_TRUE (waitWithoutMessages ([&] { return identification.running.load(); }, 5000));

    component->closeRequested();
    EXPECT_EQ (quitRequests, 1);
    EXPECT_FALSE (component->isAskingBeforeClosing()) << "nothing to ask: identifying changes nothing";

    // The window goes on quitting: destroying it stops the identification instead of waiting.
    const auto started = std::chrono::steady_clock::now();
    updater.reset();
    EXPECT_TRUE (identification.stopSeen);
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (2));
}

TEST_F (WindowCloseAndRaceTest, APostedResultRunsOnlyWhileItsStateIsCurrent)
{
    int delivered = 0;
    const ui::StateCompletion bound (window());

    bound.post ([&delivered] (ui::WindowController&) { ++delivered; });
    runMessageLoopFor (50);
    EXPECT_EQ (delivered, 1);

    // From another thread, after the state has changed: dropped.
    std::thread worker ([&bound, &delivered] { bound.post ([&delivered] (ui::WindowController&) { ++delivered; }); });
    worker.join();
    window().setState (std::make_unique<ui::TroubleshootingAppState>());
    runMessageLoopFor (50);
    EXPECT_EQ (delivered, 1);

    // A window that is gone drops it as well.
    const ui::StateCompletion later (window());
    later.post ([&delivered] (ui::WindowController&) { ++delivered; });
    updater.reset();
    runMessageLoopFor (50);
    EXPECT_EQ (delivered, 1);
}

//==============================================================================
// The farewell "SetFwStatus" 1 on closing, heard by a virtual amplifier in the folder the
// window's device manager looks at. An amplifier whose status the identification did not read
// (it failed before, or met another model) may be in update mode with half an image, and is
// never told to run it.
namespace
{
constexpr const char* farewell = "RX F0 53 65 74 46 77 53 74 61 74 75 73 01 F7";
constexpr const char* probe = "RX F0 01 00 00 02 12 F7";

class WindowCloseWithAmplifierTest : public WindowCloseAndRaceTest
{
protected:
    void SetUp() override
    {
        WindowCloseAndRaceTest::SetUp();
        window().amplifier().stopMonitoring(); // no monitoring tick starts a connection of its own
        manager().setProbeWaitMs (300);
        amplifier = std::make_unique<testsupport::VirtualAmplifier> (ORVIK_EMULATOR_PATH, std::getenv ("ORVIK_VIRTUAL_MIDI"));
        ASSERT_TRUE (amplifier->waitUntilPlugged());
    }

    void TearDown() override
    {
        WindowCloseAndRaceTest::TearDown();
        amplifier.reset();
    }

    /** Connects, lets the window show what the identification found, closes the window and
        returns how many farewells the amplifier heard meanwhile. */
    int farewellsOnClose (const update::Identification& found)
    {
        const auto farewellsBefore = testsupport::countOf (amplifier->trace(), farewell);
        EXPECT_TRUE (window().amplifier().scanAndConnectFirst()) << "the amplifier is not in this process's port folder";

        HeldIdentification identification;
        identification.answer = found;
        identification.released = true;
        window().setState (std::make_unique<ui::ConnectedAppState> (identification.function()));

        // Shown: the connected screen's state, or the result screen's, that may say goodbye.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! window().getState().isBusy() && window().getState().sendsFarewellOnClose(); },
                                          5000));

        component->closeRequested();

        // A probe after the close shows how far the amplifier has read: a farewell stands before it.
        const auto probesBefore = testsupport::countOf (amplifier->trace(), probe);
        window().amplifier().scan();
        EXPECT_TRUE (testsupport::waitUntil ([&] { return testsupport::countOf (amplifier->trace(), probe) > probesBefore; }, 5000));
        return testsupport::countOf (amplifier->trace(), farewell) - farewellsBefore;
    }

    std::unique_ptr<testsupport::VirtualAmplifier> amplifier;
};

update::Identification identified (update::Identification::Outcome outcome, bool statusRead, bool inUpdateMode = false)
{
    update::Identification found;
    found.outcome = outcome;
    found.statusRead = statusRead;
    found.inUpdateMode = inUpdateMode;
    found.serial = "OG26A0000001";
    found.model = outcome == update::Identification::Outcome::wrongDevice ? update::Model::orvik40 : update::Model::orvikGo;
    found.failure = outcome == update::Identification::Outcome::failed
                        ? session::OperationResult::failure (session::ResultCode::identificationFailed, "Identification failed: test")
                        : session::OperationResult::success();
    found.rows = { "1.12.0.0 -> 1.13.0.189", "1.07", update::UpdatePlan { true, false }, inUpdateMode };
    return found;
}
} // namespace

TEST_F (WindowCloseWithAmplifierTest, OnlyAnAmplifierWhoseStatusWasReadOutOfUpdateModeHearsTheFarewell)
{
    using Outcome = update::Identification::Outcome;

    const struct
    {
        const char* name;
        update::Identification found;
        int farewells;
    } cases[] = {
        { "failed before the status was read", identified (Outcome::failed, false), 0 },
        { "another model: the status is never read", identified (Outcome::wrongDevice, false), 0 },
        { "connected, found in update mode", identified (Outcome::updateDue, true, true), 0 },
        { "failed after the status said normal mode", identified (Outcome::failed, true), 1 },
        { "connected, in normal mode", identified (Outcome::updateDue, true), 1 },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.name);
        EXPECT_EQ (farewellsOnClose (each.found), each.farewells) << amplifier->trace();
    }
}
