#include "ui/WindowController.h"

#include "platform/LineSink.h"
#include "ui/FailureDetails.h"
#include "ui/states/InitialAppState.h"
#include "ui/states/UpdateResultAppState.h"
#include "update/EmbeddedImage.h"

#include <utility>

namespace ui
{
std::unique_ptr<AppState> WindowController::firstState (const session::OperationResult& imageCheck)
{
    if (imageCheck.succeeded())
        return std::make_unique<InitialAppState>();

    if (! imageCheck.failureText().empty())
        platform::reportLine (imageCheck.failureText());

    return std::make_unique<UpdateResultAppState> (ResultReport::failure (imageCheck));
}

WindowController::WindowController (WindowView& window, device::DeviceManager& devices, update::UpdateRunObserver* runLines,
                                    const session::OperationResult& startCheck, juce::File runLogFile)
    : screens (window),
      lines (runLines),
      runLog (std::move (runLogFile)),
      amplifierLink (devices),
      closing (amplifierLink, [this] { screens.window().hideWindow(); }, [this] { quitApplication(); }),
      state (firstState (startCheck.succeeded() ? update::checkEmbeddedImage() : startCheck)),
      urlLauncher ([] (const juce::URL& url) { url.launchInDefaultBrowser(); }),
      quitHandler ([] { juce::JUCEApplication::quit(); }),
      logFolderOpener ([] { ui::openLogFolder(); }),
      updateFlowStartTime (juce::Time::getMillisecondCounter())
{
}

WindowController::~WindowController()
{
    jassert (state == nullptr); // stop() has run
}

void WindowController::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    state->enter (*this);
}

void WindowController::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Queued screen jobs refer to the screens: drop them unrun.
    screens.dropPostedJobs();

    // Waits for a running task. A connect task blocked in a message-thread hand-over does not
    // hang here: the window is destroyed after the message loop has been told to quit, and from
    // then on JUCE refuses new hand-overs, so the task's remaining port work returns at once and
    // its final posted call is dropped. An update run is asked to stop at its next safe point
    // first, so the wait is a few seconds at most.
    state->requestStop();
    state.reset();
}

void WindowController::setState (std::unique_ptr<AppState> next)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (next != nullptr);

    // The old state goes first (joining its task), so two states never run side by side.
    auto previous = std::move (state);
    state = std::move (next);
    ++stateToken;
    previous.reset();

    state->enter (*this);

    // A close question about a run that has ended meanwhile has lost its point.
    if (! state->asksBeforeClosing())
        screens.window().dismissCloseQuestion();
}

bool WindowController::requestState (std::unique_ptr<AppState> next)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (state->isBusy())
        return false;

    setState (std::move (next));
    return true;
}

void WindowController::clicked (Control control)
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (control)
    {
        case Control::closeWindow: closeRequested(); return;
        case Control::closeAnyway: closeAnyway(); return;
        case Control::keepUpdating: return; // the question has gone; the run goes on

        default:
            // The state may be replaced (and destroyed) by the click: nothing follows it here.
            state->clicked (control, *this);
            return;
    }
}

//==============================================================================
void WindowController::markUpdateFlowStart()
{
    updateFlowStartTime = juce::Time::getMillisecondCounter();
}

void WindowController::closeRequested()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (state->asksBeforeClosing())
    {
        screens.window().askBeforeClosing();
        return;
    }

    closing.close (*state);
}

void WindowController::closeAnyway()
{
    JUCE_ASSERT_MESSAGE_THREAD
    closing.closeAnyway (*state);
}

void WindowController::setUrlLauncher (std::function<void (const juce::URL&)> launcher)
{
    urlLauncher = std::move (launcher);
}

void WindowController::setQuitHandler (std::function<void()> handler)
{
    quitHandler = std::move (handler);
}

void WindowController::setLogFolderOpener (std::function<void()> opener)
{
    logFolderOpener = std::move (opener);
}

void WindowController::openLogFolder()
{
    if (logFolderOpener)
        logFolderOpener();
}

void WindowController::openWebPage (const char* address)
{
    if (urlLauncher)
        urlLauncher (juce::URL (address));
}

void WindowController::quitApplication()
{
    if (quitHandler)
        quitHandler();
}
} // namespace ui
