#pragma once

#include "protocol/BootloaderMessages.h"
#include "ui/ClosePolicy.h"
#include "ui/PostedCalls.h"
#include "ui/ResultScreens.h"
#include "ui/ScreenTrace.h"
#include "ui/states/AppState.h"
#include "ui/states/ResultKind.h"
#include "ui/views/ConnectedDeviceInfoView.h"
#include "ui/views/FirmwareUpdateProgressView.h"
#include "ui/views/MessageScreenView.h"
#include "ui/views/MessageToast.h"
#include "ui/views/PythonInstallInfoView.h"
#include "ui/views/TroubleshootingPageView.h"
#include "ui/views/UpdateInProgressDialog.h"
#include "update/AmplifierLink.h"
#include "update/UpdatePlan.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace ui
{
/** The content of the main window: owns the views and the current application state, lays the
    views out, shows the screens the states ask for and hands clicks to the current state.

    Everything here runs on the message thread. Background tasks reach it only through
    juce::MessageManager::callAsync; entry actions queue their screen changes with post().

    Threading when a state is replaced: destroying a state joins its task, and a task may itself
    wait for the message thread (scans and connections hand port work to it). The message thread
    therefore never destroys a state whose task still runs:
    - a task's result arrives as a posted call that is the task's last action, so the state it
      replaces has a task that has returned, or is returning without touching the message thread;
    - clicks and device-list changes go through requestState(), which ignores them while the
      current state's task runs (the action button is also disabled while connecting);
    - monitoring is stopped before the connect task starts, so no monitoring scan on the message
      thread waits on the discovery lock that the task holds;
    - a task's posted result is bound to the state that started it (StateCompletion): when a
      click or a monitoring tick has replaced that state in between, the late result is dropped;
    - closing the window (closeRequested): during an update run the window asks first, inside
      itself (UpdateInProgressDialog); closing anyway asks the run to stop at its next safe point.
      Then the quit is posted before the window (and with it the state) is destroyed; from then on
      JUCE refuses new hand-overs to the message thread, so a running task finishes its remaining
      port work without waiting, and its final posted call is dropped. Destroying the window asks
      the current state to stop, so the wait for its task is short.

    The children carry component IDs for tests that look for them: "messageScreen",
    "connectedScreen", "troubleshootingScreen", "progressScreen", "pythonScreen", "hero", "badge",
    "toast", "troubleshootingBanner" and "updateDialog".
*/
class MainComponent : public juce::Component,
                      public juce::Button::Listener
{
public:
    /** Hears the firmware information an MCU update reads in update mode (empty: nobody). */
    using InformationReporter = std::function<void (const protocol::bootloader::FwInfo& info)>;

    explicit MainComponent (InformationReporter reportInformation = {});
    ~MainComponent() override;

    /** Makes next the current state: stores it, destroys the previous state (waiting for its task)
        and enters next. Message thread only; never call it while the current state's task may be
        waiting for the message thread (see requestState). */
    void setState (std::unique_ptr<AppState> next);

    /** setState for transitions that are not a task's own result (clicks, device-list changes):
        ignored while the current state's task still runs, since that task may need the message
        thread which would then be blocked waiting for it. Returns true when the state changed. */
    bool requestState (std::unique_ptr<AppState> next);

    /** Queues a screen job to run on the message thread after the current call has returned. */
    void post (std::function<void()> job) { postedCalls.post (std::move (job)); }

    /** Runs the queued screen jobs now rather than at the next turn of the message loop. */
    void runPostedJobs() { postedCalls.runNow(); }

    /** The current state (never null). */
    AppState& getState() const { return *state; }

    /** Changes with every setState: tells a state's posted results whether it is still current. */
    uint64_t getStateToken() const { return stateToken; }

    /** The window's way to the amplifier, which the states use. */
    update::AmplifierLink& amplifier() { return amplifierLink; }

    /** Where the update runs hand the firmware information they read in update mode. */
    const InformationReporter& informationReporter() const noexcept { return informationReport; }

    /** The window's close button. During an update run it shows the "Update in progress" dialog
        and does nothing else; "Close Anyway" there stops the run at its next safe point and
        closes. In every other state it closes at once (ClosePolicy). Never waits for a task. */
    void closeRequested();

    /** True while the "Update in progress" question is open. */
    bool isAskingBeforeClosing() const { return updateDialog->isAsking(); }

    //==============================================================================
    // Screen jobs, run from the queue of post().

    /** "Connect to USB, then turn on the Orvik GO" with "OK. Go Next". */
    void showInitialScreen();

    /** The action button reads "Connecting..." and is disabled. */
    void showConnectingScreen();

    /** The result screen for result. */
    void showResultScreen (const ResultReport& result);

    /** The troubleshooting page. */
    void showTroubleshootingScreen();

    /** The connected screen: the serial number, MCU firmware and Bluetooth firmware texts in the
        three rows (the identification marks a firmware that needs updating with "->"). plan says
        what is due; "Update Firmware" hands it to the update run. lastUpdateUnfinished shows the
        notice that the amplifier's last update did not finish. */
    void showConnectedScreen (const juce::String& serial, const juce::String& mcuText, const juce::String& bluetoothText,
                              const update::UpdatePlan& plan, bool lastUpdateUnfinished = false);

    /** What the last connected screen offered to update. */
    const update::UpdatePlan& getOfferedPlan() const { return offeredPlan; }

    /** What the message screen's action button does on the screen shown now. */
    ActionRole getActionRole() const { return actionRole; }

    /** The progress view for the Python installation, at 0 %. */
    void showPythonProgressScreen();

    /** The progress view for the firmware update at 0 %, with the update badge. */
    void showUpdateProgressScreen();

    /** Moves the progress screen's bar to fraction (0.0 to 1.0) and writes its percentage. */
    void showProgress (double fraction);

    //==============================================================================
    /** Shows text in the toast for durationMs. */
    void showToast (const juce::String& text, int durationMs);

    /** Shows or hides the "Troubleshooting Mode" banner (takes effect at the next layout). */
    void setTroubleshootingMode (bool shouldBeOn);
    bool isTroubleshootingMode() const { return troubleshootingMode; }

    BadgeKind getBadgeKind() const { return badgeKind; }

    /** Records now (juce::Time::getMillisecondCounter) as the moment the update flow began: an
        amplifier was connected. The Python step's wait for the amplifier counts from here. */
    void markUpdateFlowStart();
    juce::uint32 getUpdateFlowStartTime() const { return updateFlowStartTime; }

    /** When set, every screen change and toast is also written to standard output as one line
        ("Screen: <title> | <description> | <button>", "Screen: Connected | <serial> | <MCU> |
        <Bluetooth>", "Screen: Updating", "Toast: <text>"; line breaks written as \n). It starts
        on when the environment variable ORVIK_TRACE_SCREENS is "1"; tests that drive the real
        window read these lines. */
    void setScreenTracing (bool shouldTrace) { trace.setEnabled (shouldTrace); }

    /** Replaces how web pages are opened (the default opens the system's browser). */
    void setUrlLauncher (std::function<void (const juce::URL&)> launcher);

    /** Replaces how "Done", "Exit & Try Again" and closing the window end the program (the
        default quits the application). */
    void setQuitHandler (std::function<void()> handler);

    /** Opens a web page through the URL launcher. */
    void openWebPage (const char* address);

    /** Ends the program through the quit handler. */
    void quitApplication();

    //==============================================================================
    /** Hands a click on one of the views' buttons to the current state. */
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    InformationReporter informationReport;
    void setHeroPicture (const void* data, int size);
    void showMessageScreen (const ResultScreen& screen);
    void hideAllViewsBut (juce::Component* visibleView);
    juce::Component* visibleView() const;
    void hideWindow();

    std::unique_ptr<juce::ImageButton> heroButton;
    std::unique_ptr<juce::ImageButton> badgeButton;
    juce::Image heroImage;
    juce::Image badgeImage;
    std::unique_ptr<MessageScreenView> initialView;
    std::unique_ptr<ConnectedDeviceInfoView> connectedView;
    std::unique_ptr<TroubleshootingPageView> troubleshootingView;
    std::unique_ptr<FirmwareUpdateProgressView> progressView;
    std::unique_ptr<PythonInstallInfoView> pythonView;
    std::unique_ptr<juce::Label> troubleshootingLabel;
    std::unique_ptr<MessageToast> toast;
    std::unique_ptr<UpdateInProgressDialog> updateDialog;
    juce::StretchableLayoutManager verticalLayout;
    juce::StretchableLayoutManager horizontalLayout;
    update::AmplifierLink amplifierLink; // before the state, whose task may use it
    ClosePolicy closing;
    ScreenTrace trace;
    std::unique_ptr<AppState> state;
    PostedCalls postedCalls;
    bool troubleshootingMode = false;
    BadgeKind badgeKind = BadgeKind::none;
    ActionRole actionRole = ActionRole::connect; // the view starts with "OK. Go Next"
    update::UpdatePlan offeredPlan;

    std::unique_ptr<juce::ColourGradient> background; // made at the first paint, then kept
    std::function<void (const juce::URL&)> urlLauncher;
    std::function<void()> quitHandler;
    juce::uint32 updateFlowStartTime = 0;
    uint64_t stateToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace ui
