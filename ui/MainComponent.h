#pragma once

#include "protocol/BootloaderMessages.h"
#include "ui/PostedCalls.h"
#include "ui/ResultScreens.h"
#include "ui/ScreenTrace.h"
#include "ui/states/ResultKind.h"
#include "ui/views/ConnectedDeviceInfoView.h"
#include "ui/views/FirmwareUpdateProgressView.h"
#include "ui/views/MessageScreenView.h"
#include "ui/views/MessageToast.h"
#include "ui/views/PythonInstallInfoView.h"
#include "ui/views/TroubleshootingPageView.h"
#include "ui/views/UpdateInProgressDialog.h"
#include "ui/WindowController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace ui
{
/** The content of the main window: owns the views, lays them out and shows the screens it is
    told to show; its WindowController holds the application state, which decides what a click
    or a result does.

    Everything here runs on the message thread. Entry actions queue their screen changes with
    post(), so a screen follows its state's entry.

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

    /** The window over devices, the application's device manager, which must outlive it.
        startCheck: see WindowController's constructor. runLogFile: this run's log, named by
        "Copy Details" (none without one). */
    explicit MainComponent (device::DeviceManager& devices, InformationReporter reportInformation = {},
                            const session::OperationResult& startCheck = session::OperationResult::success(),
                            juce::File runLogFile = {});
    ~MainComponent() override;

    /** The window's state machine. */
    WindowController& controller() { return window; }

    /** Queues a screen job to run on the message thread after the current call has returned. */
    void post (std::function<void()> job) { postedCalls.post (std::move (job)); }

    /** Runs the queued screen jobs now rather than at the next turn of the message loop. */
    void runPostedJobs() { postedCalls.runNow(); }

    /** The window's close button: see WindowController::closeRequested. */
    void closeRequested() { window.closeRequested(); }

    /** Shows the "Update in progress" question over everything ("Keep Updating" is its default;
        "Close Anyway" hands over to WindowController::closeAnyway). */
    void askBeforeClosing();

    /** Takes the "Update in progress" question away, if it is open. */
    void dismissCloseQuestion();

    /** Where the update runs hand the firmware information they read in update mode. */
    const InformationReporter& informationReporter() const noexcept { return informationReport; }

    /** True while the "Update in progress" question is open. */
    bool isAskingBeforeClosing() const { return updateDialog->isAsking(); }

    /** Hides the top-level window (while a task ends after closing). */
    void hideWindow();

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
        three rows (the identification marks a firmware that needs updating with "->").
        lastUpdateUnfinished shows the notice that the amplifier's last update did not finish. */
    void showConnectedScreen (const juce::String& serial, const juce::String& mcuText, const juce::String& bluetoothText,
                              bool lastUpdateUnfinished = false);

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

    /** Shows or hides the "Troubleshooting Mode" banner (takes effect with the next screen shown). */
    void setTroubleshootingMode (bool shouldBeOn);
    bool isTroubleshootingMode() const { return troubleshootingMode; }

    BadgeKind getBadgeKind() const { return badgeKind; }

    /** When set, every screen change and toast is also reported as one line
        ("Screen: <title> | <description> | <button>", "Screen: Connected | <serial> | <MCU> |
        <Bluetooth>", "Screen: Updating", "Toast: <text>"; line breaks written as \n). It starts
        on when the environment variable ORVIK_TRACE_SCREENS is "1"; tests that drive the real
        window read these lines. */
    void setScreenTracing (bool shouldTrace) { trace.setEnabled (shouldTrace); }

    //==============================================================================
    /** Hands a click on one of the views' buttons to the current state. */
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    InformationReporter informationReport;
    void setHeroPicture (const void* data, int size);
    void setBadge (BadgeKind kind);
    void showMessageScreen (const ResultScreen& screen);
    void showOnly (juce::Component& view);
    void showScreenChrome();
    std::array<juce::Component*, 5> views() const;
    juce::Component* visibleView() const;

    std::unique_ptr<juce::ImageButton> heroButton;
    std::unique_ptr<juce::ImageButton> badgeButton;
    juce::Image heroImage;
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
    ScreenTrace trace;
    WindowController window;
    PostedCalls postedCalls;
    bool troubleshootingMode = false;
    BadgeKind badgeKind = BadgeKind::none;
    ActionRole actionRole = ActionRole::connect; // the view starts with "OK. Go Next"
    std::optional<ResultReport> shownResult; // the result screen shown last, for "Copy Details"
    const juce::File runLog;                 // this run's log, for "Copy Details"

    std::unique_ptr<juce::ColourGradient> background; // made at the first paint, then kept

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace ui
