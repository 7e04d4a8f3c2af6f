#pragma once

#include "ui/states/AppState.h"
#include "ui/states/BackgroundTask.h"
#include "ui/states/StateCompletion.h"
#include "update/BatteryCheck.h"
#include "update/UpdatePlan.h"

#include <functional>

namespace ui
{
/** "Update Firmware" was clicked: reads the amplifier's battery in a background task while the
    connected screen stays (clicks that would replace the state are ignored meanwhile). With a
    battery below update::lowBatteryMillivolts the "Battery Low" warning comes first: its "Update
    Anyway" starts the update, its "Go Back" returns to the connected screen, the amplifier
    identified again. Otherwise, and when the amplifier does not answer, the update starts at
    once. Nothing has been written when the warning shows. */
class BatteryCheckAppState : public AppState
{
public:
    /** How the battery is read, on the task's thread. */
    using ReadBattery = std::function<update::BatteryCheck()>;

    /** @param readBattery  a test's stand-in; empty: update::checkBattery on the current amplifier. */
    explicit BatteryCheckAppState (const update::UpdatePlan& updatePlan, ReadBattery readBattery = {});

    void enter (WindowController& window) override;
    void clicked (Control control, WindowController& window) override;
    bool isBusy() const override { return task.isRunning(); }

    /** The warning's texts for a battery at voltage ("3.41 V"). */
    static juce::String warningTitle();
    static juce::String warningText (const juce::String& voltage);

private:
    void showWarning (WindowController& window, const update::BatteryCheck& battery);

    const update::UpdatePlan plan;
    ReadBattery read;
    bool warningShown = false; // message thread
    StateCompletion completion;
    BackgroundTask task; // last: joined before anything else of this state goes
};
} // namespace ui
