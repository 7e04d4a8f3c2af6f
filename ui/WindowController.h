#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/OperationResult.h"
#include "ui/ClosePolicy.h"
#include "ui/Screens.h"
#include "ui/WindowView.h"
#include "ui/states/AppState.h"
#include "ui/views/Control.h"
#include "update/AmplifierLink.h"
#include "update/UpdateRunObserver.h"
#include "update/UpdatePlan.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace device
{
class DeviceManager;
}

namespace ui
{
/** The window's state machine: the current application state and its transitions, what every
    click means, what the connected screen offered to update, when the update flow began, and the
    ways out of the window (quitting, web pages, closing). It paints nothing itself: the states
    tell the window's screens (view()) what to show, and the window hands every click back here
    (clicked), which the current state decides unless it is about closing.

    Everything here runs on the message thread. Background tasks reach it only through
    StateCompletion, whose posted results are dropped once the state that started them has been
    replaced (getStateToken).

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
    - closing the window (closeRequested): during an update run the window asks first;
      closing anyway asks the run to stop at its next safe point. Then the quit is posted before
      the window (and with it the state) is destroyed; from then on JUCE refuses new hand-overs
      to the message thread, so a running task finishes its remaining port work without waiting,
      and its final posted call is dropped. stop() asks the current state to stop, so the wait
      for its task is short.
*/
class WindowController : public ControlListener
{
public:
    /** Takes firstState for the built-in firmware image as the first state, or, when startCheck
        failed (another updater is using the amplifier), its failure screen, from which no
        amplifier is ever reached. runLines (may be null) hears the identifications' information
        reads and the update runs, to say them; it must outlive the controller. runLogFile: this
        run's log, which "Copy Details" names (none without one). Nothing is entered before start(). The states show their
        screens on window and reach the amplifier through devices; both must outlive the
        controller. */
    WindowController (WindowView& window, device::DeviceManager& devices, update::UpdateRunObserver* runLines = nullptr,
                      const session::OperationResult& startCheck = session::OperationResult::success(), juce::File runLogFile = {});
    ~WindowController();

    /** The first state for the check of the built-in firmware image: the initial screen when
        it is fit to write; otherwise the failure screen of imageCheck's code, from which no
        amplifier is ever reached, with imageCheck's context (why), when it has one, handed to
        platform::reportLine. */
    static std::unique_ptr<AppState> firstState (const session::OperationResult& imageCheck);

    /** Enters the first state. Call once, when the component's views exist. */
    void start();

    /** Drops the queued screen jobs, asks the current state to stop and destroys it, waiting for
        its task. Call once, before the views go. */
    void stop();

    /** Makes next the current state: stores it, destroys the previous state (waiting for its task)
        and enters next. Never call it while the current state's task may be waiting for the
        message thread (see requestState). */
    void setState (std::unique_ptr<AppState> next);

    /** setState for transitions that are not a task's own result (clicks, device-list changes):
        ignored while the current state's task still runs, since that task may need the message
        thread which would then be blocked waiting for it. Returns true when the state changed. */
    bool requestState (std::unique_ptr<AppState> next);

    /** The current state (never null between start() and stop()). */
    AppState& getState() const { return *state; }

    /** Changes with every setState: tells a state's posted results whether it is still current. */
    uint64_t getStateToken() const { return stateToken; }

    /** The window's screens, which the states tell what to show. */
    Screens& view() { return screens; }

    /** The window's way to the amplifier, which the states use. */
    update::AmplifierLink& amplifier() { return amplifierLink; }

    /** Hears the identifications' information reads and the update runs (null: nobody). */
    update::UpdateRunObserver* runLines() const noexcept { return lines; }

    /** This run's log, which "Copy Details" names (none without one). */
    const juce::File& runLogFile() const noexcept { return runLog; }

    /** A click on the window: closing and the close question's answers are decided here, every
        other control by the current state. */
    void clicked (Control control) override;

    //==============================================================================
    /** Keeps what the connected screen offers to update; "Update Firmware" hands it to the run. */
    void offerPlan (const update::UpdatePlan& plan) { offeredPlan = plan; }

    /** What the last connected screen offered to update. */
    const update::UpdatePlan& getOfferedPlan() const { return offeredPlan; }

    /** Records now (juce::Time::getMillisecondCounter) as the moment the update flow began: an
        amplifier was connected. The Python step's wait for the amplifier counts from here. */
    void markUpdateFlowStart();
    juce::uint32 getUpdateFlowStartTime() const { return updateFlowStartTime; }

    //==============================================================================
    /** The window's close button. During an update run the window asks first and nothing
        else happens; in every other state the window closes at once (ClosePolicy). Never waits
        for a task. */
    void closeRequested();

    /** "Close Anyway": stops the update run at its next safe point and closes. */
    void closeAnyway();

    /** Replaces how web pages are opened (the default opens the system's browser). */
    void setUrlLauncher (std::function<void (const juce::URL&)> launcher);

    /** Replaces how "Done", "Exit & Try Again" and closing the window end the program (the
        default quits the application). */
    void setQuitHandler (std::function<void()> handler);

    /** Replaces how "Open Log Folder" shows the log folder (the default: ui::openLogFolder). */
    void setLogFolderOpener (std::function<void()> opener);

    /** Shows the log folder through the log folder opener. */
    void openLogFolder();

    /** Opens a web page through the URL launcher. */
    void openWebPage (const char* address);

    /** Ends the program through the quit handler. */
    void quitApplication();

private:
    Screens screens;
    update::UpdateRunObserver* const lines;
    const juce::File runLog;
    update::AmplifierLink amplifierLink; // before the state, whose task may use it
    ClosePolicy closing;
    std::unique_ptr<AppState> state;
    update::UpdatePlan offeredPlan;
    std::function<void (const juce::URL&)> urlLauncher;
    std::function<void()> quitHandler;
    std::function<void()> logFolderOpener;
    juce::uint32 updateFlowStartTime = 0;
    uint64_t stateToken = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WindowController)
    JUCE_DECLARE_NON_COPYABLE (WindowController)
};
} // namespace ui
