// The battery before an update: one lithium-ion cell below 3.5 V gets a warning before anything
// is written, and the window asks whether to update anyway or go back.

#include "ui/states/BatteryCheckAppState.h"
#include "ui/states/ConnectedAppState.h"
#include "ui/states/FirmwareUpdatingAppState.h"
#include "unit/MainComponentFixture.h"
#include "update/BatteryCheck.h"

#include <gtest/gtest.h>

namespace
{
using namespace windowunit;

update::BatteryCheck reading (std::optional<int> millivolts)
{
    update::BatteryCheck check;
    check.millivolts = millivolts;
    return check;
}

class BatteryCheckTest : public MainComponentFixture
{
protected:
    /** Enters the battery check with a stand-in reading and waits until its task has ended. */
    void checkWith (std::optional<int> millivolts)
    {
        window().setState (std::make_unique<ui::BatteryCheckAppState> (update::UpdatePlan { true, false, "OG26A0000001" },
                                                                        [millivolts] { return reading (millivolts); }));
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! window().getState().isBusy(); }, 5000));
        runMessageLoopFor (50); // the task's posted result
    }

    bool onWarning() { return messageScreen().isVisible() && messageScreen().shownTitle() == "Battery Low"; }
};
} // namespace

TEST (BatteryCheck, BelowThreeAndAHalfVoltsIsLowAndNoAnswerIsNot)
{
    const struct
    {
        std::optional<int> millivolts;
        bool low;
        const char* shown;
    } cases[] = {
        { 3300, true, "3.30 V" }, { 3499, true, "3.49 V" }, { 3500, false, "3.50 V" }, { 4150, false, "4.15 V" }, { std::nullopt, false, "unknown" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (reading (c.millivolts).low(), c.low) << c.shown;
        EXPECT_EQ (reading (c.millivolts).voltageText(), c.shown);
    }
}

TEST_F (BatteryCheckTest, ALowBatteryIsWarnedOfBeforeAnythingIsWrittenAndUpdateAnywayGoesOn)
{
    checkWith (3410);

    ASSERT_TRUE (onWarning());
    EXPECT_TRUE (messageScreen().shownDescription().contains ("3.41 V"));
    EXPECT_EQ (messageScreen().shownActionText(), "Update Anyway");
    EXPECT_TRUE (button ("warningGoBack").isVisible());
    EXPECT_NE (dynamic_cast<const ui::BatteryCheckAppState*> (&window().getState()), nullptr) << "nothing started yet";

    // Checked at once: without an amplifier the run that starts ends soon after.
    press (button ("action"));
    EXPECT_NE (dynamic_cast<const ui::FirmwareUpdatingAppState*> (&window().getState()), nullptr);
}

TEST_F (BatteryCheckTest, GoBackReturnsToTheConnectedAmplifier)
{
    checkWith (3300);
    ASSERT_TRUE (onWarning());

    press (button ("warningGoBack"));
    EXPECT_NE (dynamic_cast<const ui::ConnectedAppState*> (&window().getState()), nullptr);
}

TEST_F (BatteryCheckTest, AChargedOrSilentBatteryStartsTheUpdateWithoutAWarning)
{
    for (const auto millivolts : { std::optional<int> (3500), std::optional<int> () })
    {
        checkWith (millivolts);
        EXPECT_FALSE (onWarning());
        EXPECT_EQ (dynamic_cast<const ui::BatteryCheckAppState*> (&window().getState()), nullptr) << "the update did not start";
    }
}
