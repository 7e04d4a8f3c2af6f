#pragma once

#include "ui/states/AppState.h"
#include "ui/states/BackgroundTask.h"
#include "ui/states/StateCompletion.h"
#include "update/DeviceIdentification.h"

#include <atomic>
#include <functional>

namespace ui
{
/** An amplifier is connected: identifies it in a background task while the connecting screen
    stays, then shows the connected screen or a result screen.

    Identifying waits for the amplifier's answers: 3 s for a request it leaves unanswered, up to
    30 s for one whose reply it buries under other messages. So it never runs on the message
    thread, and the window goes on drawing and closing meanwhile. While the task runs, clicks that
    would replace the state are ignored, as during the scan before it, and closing the window sends
    no farewell "SetFwStatus" 1: whether the amplifier is in update mode is not known yet. Nor is
    it sent afterwards unless the identification read the status and found the amplifier out of
    update mode (Identification::mayBeInUpdateMode). A closing window asks the task to stop; it
    ends after the request under way. The result is bound to this state, so it is dropped once
    the state has been replaced.
*/
class ConnectedAppState : public AppState
{
public:
    /** How the amplifier is identified, on the task's thread. */
    using Identify = std::function<update::Identification (const update::StopCheck& stopRequested)>;

    /** @param identifyConnectedAmplifier  a test's stand-in; empty: identifyAmplifier on the
        window's device manager. */
    explicit ConnectedAppState (Identify identifyConnectedAmplifier = {});

    void enter (WindowController& window) override;
    void clicked (Control control, WindowController& window) override;
    bool isBusy() const override { return task.isRunning(); }
    void requestStop() override { stopFlag = true; }
    bool sendsFarewellOnClose() const override { return identificationShown; }

    /** The connected screen's buttons: "Update Firmware" runs the update the screen offered,
        "Cancel" lets the amplifier leave update mode (unless it may hold half an image) and
        returns to the initial screen. Returns false for any other control. */
    static bool clickedOnConnectedScreen (Control control, WindowController& window);

private:
    const Identify identify;
    std::atomic<bool> stopFlag { false };
    bool identificationShown = false; // message thread
    StateCompletion completion;
    BackgroundTask task; // last: joined before anything else of this state goes
};
} // namespace ui
