#include "platform/LineSink.h"
#include "ui/WindowController.h"
#include "ui/states/InitialAppState.h"
#include "ui/states/UpdateResultAppState.h"
#include "unit/MainComponentFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The window's state machine on its own: which state comes first, and when a requested state
// replaces the current one. The controller shows its screens on a MainComponent off the desktop
// (see MainComponentFixture.h); nothing here looks at what is painted.

namespace
{
using namespace windowunit;

/** A state that writes its entry and its destruction into a shared log, and is busy or asks
    before closing as the test says. */
class ProbeState : public ui::AppState
{
public:
    ProbeState (std::string stateName, std::vector<std::string>& sharedLog, bool busy = false, bool asks = false)
        : name (std::move (stateName)), log (sharedLog), taskRuns (busy), asksFirst (asks)
    {
    }

    ~ProbeState() override { log.push_back ("destroy " + name); }

    void enter (ui::WindowController&) override { log.push_back ("enter " + name); }
    bool isBusy() const override { return taskRuns; }
    bool asksBeforeClosing() const override { return asksFirst; }

    const std::string name;
    std::vector<std::string>& log;
    bool taskRuns;
    bool asksFirst;
};

/** Keeps the states' log: the last state goes only when the fixture destroys the window, after
    the test body's locals. */
class WindowControllerTest : public MainComponentFixture
{
protected:
    std::vector<std::string> log;
};
} // namespace

//==============================================================================
TEST (WindowControllerFirstState, TheInitialScreenForAFitImageAndOtherwiseTheFailureScreenWithItsReason)
{
    struct Case
    {
        const char* what;
        session::OperationResult imageCheck;
        bool initial;
        int failureCode;
        std::vector<std::string> lines;
    };

    const std::vector<Case> cases {
        { "fit", session::OperationResult::success(), true, 0, {} },
        { "empty", session::OperationResult::failure (session::ResultCode::imageUnusable, "Firmware image is empty"), false, 15,
          { "Firmware image is empty" } },
        { "another updater", session::OperationResult::failure (session::ResultCode::anotherUpdaterRunning), false, -30, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<std::string> lines;
        platform::setLineSink ([&lines] (platform::LineStream, const std::string& line) { lines.push_back (line); });
        const auto first = ui::WindowController::firstState (c.imageCheck);
        platform::setLineSink ({});

        ASSERT_NE (first, nullptr);
        EXPECT_EQ (dynamic_cast<ui::InitialAppState*> (first.get()) != nullptr, c.initial);
        EXPECT_EQ (lines, c.lines);

        if (const auto* result = dynamic_cast<ui::UpdateResultAppState*> (first.get()))
        {
            EXPECT_EQ (result->result.kind(), ui::ResultKind::failed);
            EXPECT_EQ (result->result.failureCode(), c.failureCode);
        }
        else
        {
            EXPECT_TRUE (c.initial) << "neither the initial nor a result state";
        }
    }
}

TEST_F (WindowControllerTest, AStateRequestedWhileTheCurrentTaskRunsIsRefusedAndTheOldStateGoesBeforeTheNextEnters)
{
    auto busy = std::make_unique<ProbeState> ("busy", log, true);
    auto& running = *busy;
    window().setState (std::move (busy));
    const auto token = window().getStateToken();

    EXPECT_FALSE (window().requestState (std::make_unique<ProbeState> ("refused", log)));
    EXPECT_EQ (&window().getState(), &running);
    EXPECT_EQ (window().getStateToken(), token);

    running.taskRuns = false;
    EXPECT_TRUE (window().requestState (std::make_unique<ProbeState> ("next", log)));
    EXPECT_EQ (window().getStateToken(), token + 1);
    EXPECT_EQ (log, (std::vector<std::string> { "enter busy", "destroy refused", "destroy busy", "enter next" }));
}

TEST_F (WindowControllerTest, TheCloseQuestionGoesWithTheStateThatAskedIt)
{
    window().setState (std::make_unique<ProbeState> ("asking", log, false, true));

    window().closeRequested();
    EXPECT_TRUE (component->isAskingBeforeClosing());
    EXPECT_EQ (quitRequests, 0);

    window().setState (std::make_unique<ProbeState> ("not asking", log));
    EXPECT_FALSE (component->isAskingBeforeClosing());
    EXPECT_EQ (quitRequests, 0);
}
