#include "ui/MainComponent.h"

#include "device/DeviceManager.h"
#include "ui/Fonts.h"
#include "ui/ResultScreens.h"
#include "ui/WebAddresses.h"
#include "ui/states/ConnectingAppState.h"
#include "ui/states/FirmwareUpdatingAppState.h"
#include "ui/states/InitialAppState.h"
#include "ui/states/PythonInstallingAppState.h"
#include "ui/states/TroubleshootingAppState.h"
#include "ui/states/UpdateResultAppState.h"
#include "update/EmbeddedImage.h"
#include "update/UpdateSteps.h"

#include <BinaryData.h>

#include <cstdlib>
#include <iostream>

namespace
{
juce::Image decodePicture (const void* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}

// Both image buttons show their picture unchanged in every state, sized to the picture when it is
// set and scaled with its proportions kept when the button is resized.
void givePicture (juce::ImageButton& button, const juce::Image& picture)
{
    button.setImages (true, true, true,
                      picture, 1.0f, juce::Colours::transparentBlack,
                      picture, 1.0f, juce::Colours::transparentBlack,
                      picture, 1.0f, juce::Colours::transparentBlack);
}

/** The initial screen, or, when the built-in firmware image is unfit to write (a broken build),
    a failure screen from which no amplifier is ever reached. */
std::unique_ptr<AppState> firstState()
{
    const auto image = embeddedimage::check();

    if (image.succeeded())
        return std::make_unique<InitialAppState>();

    std::cout << image.context << std::endl;
    return std::make_unique<UpdateResultAppState> (ResultKind::failed, image.number());
}
} // namespace

MainComponent::MainComponent()
    : state (firstState()),
      urlLauncher ([] (const juce::URL& url) { url.launchInDefaultBrowser(); }),
      quitHandler ([] { juce::JUCEApplication::quit(); }),
      updateFlowStartTime (juce::Time::getMillisecondCounter())
{
    if (const char* trace = std::getenv ("ORVIK_TRACE_SCREENS"); trace != nullptr && juce::String (trace) == "1")
        traceScreens = true;

    heroImage = decodePicture (BinaryData::connectTheAmplifier_png, BinaryData::connectTheAmplifier_pngSize);
    heroButton = std::make_unique<juce::ImageButton>();
    givePicture (*heroButton, heroImage);
    addAndMakeVisible (*heroButton);

    badgeImage = juce::ImageCache::getFromMemory (BinaryData::badgeUpd_png, BinaryData::badgeUpd_pngSize);
    badgeButton = std::make_unique<juce::ImageButton>();
    givePicture (*badgeButton, badgeImage);
    badgeButton->setVisible (false);
    addChildComponent (*badgeButton);

    initialView = std::make_unique<MessageScreenView>();
    addAndMakeVisible (*initialView);
    for (auto* button : { &initialView->actionButton, &initialView->productPageButton, &initialView->helpCenterButton,
                          &initialView->troubleshootingButton })
        button->addListener (this);

    connectedView = std::make_unique<ConnectedDeviceInfoView>();
    addChildComponent (*connectedView);
    connectedView->updateButton.addListener (this);
    connectedView->cancelButton.addListener (this);

    troubleshootingView = std::make_unique<TroubleshootingPageView>();
    troubleshootingView->backButton.addListener (this);
    troubleshootingView->reinstallButton.addListener (this);
    addChildComponent (*troubleshootingView);

    pythonView = std::make_unique<PythonInstallInfoView>();
    addChildComponent (*pythonView);
    pythonView->proceedButton.addListener (this);
    pythonView->cancelButton.addListener (this);

    progressView = std::make_unique<FirmwareUpdateProgressView>();
    addChildComponent (*progressView);

    toast = std::make_unique<MessageToast>();
    addChildComponent (*toast);
    // The toast lies over the lower links; one it cut into would show as fragments around it.
    toast->hideWhileCovered ({ &initialView->troubleshootingButton, &initialView->productPageButton, &initialView->helpCenterButton });

    troubleshootingLabel = std::make_unique<juce::Label> (juce::String(), "Troubleshooting Mode");
    troubleshootingLabel->setVisible (false);
    troubleshootingLabel->setColour (juce::Label::backgroundColourId, juce::Colour (0xff141414));
    troubleshootingLabel->setColour (juce::Label::textColourId, juce::Colour (0xffc8c8c8));
    troubleshootingLabel->setFont (ui::mediumFont());
    troubleshootingLabel->setJustificationType (juce::Justification::centred);
    addChildComponent (*troubleshootingLabel);

    // Above everything else, hidden until the window is closed during an update run.
    updateDialog = std::make_unique<UpdateInProgressDialog>();
    updateDialog->onKeepUpdating = [this] { traceScreen ("Dialog: Keep Updating"); };
    updateDialog->onCloseAnyway = [this]
    {
        traceScreen ("Dialog: Close Anyway");

        // The run may have ended while the question was open; then this is a plain close.
        if (state->asksBeforeClosing())
        {
            state->requestStop();
            closeNow (false);
        }
        else
        {
            closeNow (farewellIsSafe());
        }
    };
    addChildComponent (*updateDialog);

    setSize (375, 667);

    state->enter (*this);
}

MainComponent::~MainComponent()
{
    // Queued screen jobs refer to the children: drop them unrun.
    cancelPendingUpdate();
    {
        const std::lock_guard<std::mutex> lock (pendingCallsMutex);
        pendingCalls.clear();
    }

    // Waits for a running task. A connect task blocked in a message-thread hand-over does not
    // hang here: the window is destroyed after the message loop has been told to quit, and from
    // then on JUCE refuses new hand-overs, so the task's remaining port work returns at once and
    // its final posted call is dropped. An update run is asked to stop at its next safe point
    // first, so the wait is a few seconds at most.
    state->requestStop();
    state.reset();

    // Children in the reverse order of their creation.
    updateDialog.reset();
    troubleshootingLabel.reset();
    toast.reset();
    progressView.reset();
    pythonView.reset();
    troubleshootingView.reset();
    connectedView.reset();
    initialView.reset();
    badgeButton.reset();
    heroButton.reset();
}

//==============================================================================
void MainComponent::setState (std::unique_ptr<AppState> next)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    jassert (next != nullptr);

    // The old state goes first (joining its task), so two states never run side by side.
    auto previous = std::move (state);
    state = std::move (next);
    ++stateToken;
    previous.reset();

    state->enter (*this);

    // A close question about a run that has ended meanwhile has lost its point.
    if (updateDialog->isVisible() && ! state->asksBeforeClosing())
        updateDialog->dismiss();
}

bool MainComponent::requestState (std::unique_ptr<AppState> next)
{
    if (state->isBusy())
        return false;

    setState (std::move (next));
    return true;
}

void MainComponent::post (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock (pendingCallsMutex);
        pendingCalls.push_back (std::move (job));
    }

    triggerAsyncUpdate();
}

void MainComponent::handleAsyncUpdate()
{
    // The jobs are taken out under the lock and run outside it, in the order they were queued,
    // so that a job may itself queue another without locking itself out.
    std::deque<std::function<void()>> jobs;
    {
        const std::lock_guard<std::mutex> lock (pendingCallsMutex);
        jobs.swap (pendingCalls);
    }

    for (auto& job : jobs)
        job();
}

//==============================================================================
void MainComponent::showInitialScreen()
{
    troubleshootingMode = false;
    hideAllViewsBut (initialView.get());
    badgeKind = BadgeKind::none;

    auto& view = *initialView;
    view.actionButton.setButtonText ("OK. Go Next");
    view.actionButton.setEnabled (true);
    actionRole = ActionRole::connect;
    view.troubleshootingButton.setVisible (true);
    view.titleLabel.setText ("Connect to USB,\n then turn on the Orvik GO", juce::dontSendNotification);
    view.descriptionLabel.setText ("Make sure the Orvik GO is turned off\n before connecting to your computer with a USB cable.",
                                   juce::dontSendNotification);

    setHeroPicture (BinaryData::connectTheAmplifier_png, BinaryData::connectTheAmplifier_pngSize);
    resized();
    traceScreen ("Screen: " + view.titleLabel.getText() + " | " + view.descriptionLabel.getText() + " | " + view.actionButton.getButtonText());
}

void MainComponent::showConnectingScreen()
{
    initialView->actionButton.setButtonText ("Connecting...");
    initialView->actionButton.setEnabled (false);
    actionRole = ActionRole::none;
    resized();
    traceScreen ("Screen: Connecting...");
}

void MainComponent::showResultScreen (ResultKind kind, int code)
{
    troubleshootingMode = false;
    hideAllViewsBut (initialView.get());

    auto& view = *initialView;
    view.actionButton.setEnabled (true);

    // A result screen leads on only by quitting or to web pages.
    view.troubleshootingButton.setVisible (false);

    const auto screen = resultScreenFor (kind, code);
    badgeKind = screen.badge;
    actionRole = screen.role;

    view.titleLabel.setText (screen.title, juce::dontSendNotification);
    view.descriptionLabel.setText (screen.description, juce::dontSendNotification);
    view.actionButton.setButtonText (screen.buttonText);

    // Nothing to update: let the amplifier leave update mode and run normally again.
    if (kind == ResultKind::upToDate)
        leaveUpdateModeIfSafe();

    setHeroPicture (BinaryData::amplifier_png, BinaryData::amplifier_pngSize);
    resized();
    traceScreen ("Screen: " + screen.title + " | " + screen.description + " | " + screen.buttonText);
}

void MainComponent::showTroubleshootingScreen()
{
    hideAllViewsBut (troubleshootingView.get());
    resized();
    traceScreen ("Screen: Troubleshooting");
}

void MainComponent::showConnectedScreen (const juce::String& serial, const juce::String& mcuText,
                                         const juce::String& bluetoothText, const UpdatePlan& plan, bool lastUpdateUnfinished)
{
    offeredPlan = plan;
    setHeroPicture (BinaryData::amplifier_png, BinaryData::amplifier_pngSize);
    connectedView->infoRows[ConnectedDeviceInfoView::serialNumberRow]->setValue (serial);
    connectedView->infoRows[ConnectedDeviceInfoView::mcuFirmwareRow]->setValue (mcuText);
    connectedView->infoRows[ConnectedDeviceInfoView::bluetoothFirmwareRow]->setValue (bluetoothText);
    connectedView->showUnfinishedUpdateNotice (lastUpdateUnfinished);
    hideAllViewsBut (connectedView.get());
    resized();

    auto line = "Screen: Connected | " + serial + " | " + mcuText + " | " + bluetoothText;

    if (lastUpdateUnfinished)
        line << " | " << connectedView->unfinishedUpdateNotice.getText();

    traceScreen (line);
}

void MainComponent::showPythonProgressScreen()
{
    troubleshootingMode = false;
    hideAllViewsBut (progressView.get());
    progressView->installingPython = true;
    progressView->setProgress (0.0);
    badgeKind = BadgeKind::none;
    resized();
    traceScreen ("Screen: Installing Python");
}

void MainComponent::showUpdateProgressScreen()
{
    setHeroPicture (BinaryData::amplifier_png, BinaryData::amplifier_pngSize);
    troubleshootingMode = false;
    hideAllViewsBut (progressView.get());
    progressView->installingPython = false;
    progressView->setProgress (0.0);
    badgeKind = BadgeKind::update;
    resized();
    traceScreen ("Screen: Updating");
}

//==============================================================================
void MainComponent::showToast (const juce::String& text, int durationMs)
{
    toast->setText (text);
    toast->show (durationMs);
    traceScreen ("Toast: " + text);
}

void MainComponent::markUpdateFlowStart()
{
    updateFlowStartTime = juce::Time::getMillisecondCounter();
}

void MainComponent::traceScreen (const juce::String& line) const
{
    if (traceScreens)
        std::cout << line.replace ("\n", "\\n") << std::endl;
}

void MainComponent::setTroubleshootingMode (bool shouldBeOn)
{
    troubleshootingMode = shouldBeOn;
}

void MainComponent::setUrlLauncher (std::function<void (const juce::URL&)> launcher)
{
    urlLauncher = std::move (launcher);
}

void MainComponent::setQuitHandler (std::function<void()> handler)
{
    quitHandler = std::move (handler);
}

void MainComponent::openWebPage (const char* address)
{
    if (urlLauncher)
        urlLauncher (juce::URL (address));
}

void MainComponent::quitApplication()
{
    if (quitHandler)
        quitHandler();
}

void MainComponent::closeRequested()
{
    if (state->asksBeforeClosing())
    {
        traceScreen ("Screen: " + updateDialog->titleLabel.getText() + " | " + updateDialog->messageLabel.getText() + " | "
                     + updateDialog->keepUpdatingButton.getButtonText() + " | " + updateDialog->closeAnywayButton.getButtonText());
        updateDialog->ask();
        return;
    }

    closeNow (farewellIsSafe());
}

bool MainComponent::farewellIsSafe() const
{
    // Never over a partly written image: the amplifier stays in update mode for the next run.
    return ! amplifierInUpdateMode && state->sendsFarewellOnClose();
}

void MainComponent::leaveUpdateModeIfSafe()
{
    // An amplifier in update mode may hold half an image; only a verified update may start it.
    if (! amplifierInUpdateMode)
        updatesteps::leaveUpdateMode();
}

void MainComponent::closeNow (bool sayGoodbye)
{
    auto& manager = qm::DeviceManager::getInstance();

    // "SetFwStatus" 1: the amplifier leaves update mode and runs its firmware again.
    if (sayGoodbye)
        leaveUpdateModeIfSafe();

    manager.stopMonitoring();

    // A task that still uses the amplifier holds its own reference and ends at its next safe
    // point; the amplifier is let go once the window (and the task) are gone.
    if (state->isBusy())
    {
        if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
            window->setVisible (false);
    }
    else
    {
        manager.disconnect();
    }

    quitApplication();
}

//==============================================================================
void MainComponent::buttonClicked (juce::Button* button)
{
    if (button == &initialView->actionButton)
    {
        // The action button's meaning follows the screen that set its role.
        switch (actionRole)
        {
            case ActionRole::connect: requestState (std::make_unique<ConnectingAppState> (false)); break;
            case ActionRole::quit: quitApplication(); break;
            case ActionRole::openOrvik40UpdaterPage: openWebPage (ui::web::orvik40UpdaterPage); break;
            case ActionRole::openMiniUpdaterPage: openWebPage (ui::web::miniUpdaterPage); break;
            case ActionRole::none: break;
        }
    }
    else if (button == &initialView->productPageButton)
    {
        openWebPage (ui::web::productPage);
    }
    else if (button == &initialView->helpCenterButton)
    {
        openWebPage (ui::web::supportRequestForm);
    }
    else if (button == &initialView->troubleshootingButton)
    {
        requestState (std::make_unique<TroubleshootingAppState>());
    }
    else if (button == &connectedView->updateButton)
    {
        requestState (std::make_unique<FirmwareUpdatingAppState> (offeredPlan));
    }
    else if (button == &connectedView->cancelButton)
    {
        leaveUpdateModeIfSafe();
        requestState (std::make_unique<InitialAppState>());
    }
    else if (button == &troubleshootingView->backButton)
    {
        requestState (std::make_unique<InitialAppState>());
    }
    else if (button == &troubleshootingView->reinstallButton)
    {
        requestState (std::make_unique<ConnectingAppState> (true));
    }
    else if (button == &pythonView->proceedButton)
    {
        // This build never shows the Python page; a platform that needs the step does.
        requestState (std::make_unique<PythonInstallingAppState>());
    }
    else if (button == &pythonView->cancelButton)
    {
        requestState (std::make_unique<UpdateResultAppState> (ResultKind::failed, qm::codeNumber (qm::ResultCode::pythonCancelled)));
    }
}

//==============================================================================
void MainComponent::setHeroPicture (const void* data, int size)
{
    heroImage = decodePicture (data, size);
    givePicture (*heroButton, heroImage);
}

void MainComponent::hideAllViewsBut (juce::Component* view)
{
    for (juce::Component* each : { static_cast<juce::Component*> (initialView.get()), static_cast<juce::Component*> (connectedView.get()),
                                   static_cast<juce::Component*> (troubleshootingView.get()),
                                   static_cast<juce::Component*> (progressView.get()), static_cast<juce::Component*> (pythonView.get()) })
        each->setVisible (each == view);
}

juce::Component* MainComponent::visibleView() const
{
    if (initialView->isVisible())
        return initialView.get();

    for (juce::Component* each : { static_cast<juce::Component*> (troubleshootingView.get()), static_cast<juce::Component*> (connectedView.get()),
                                   static_cast<juce::Component*> (progressView.get()), static_cast<juce::Component*> (pythonView.get()) })
        if (each->isVisible())
            return each;

    return nullptr;
}

void MainComponent::resized()
{
    if (heroButton == nullptr)
        return; // during construction or destruction

    const int w = getWidth();
    const int h = getHeight();
    auto* view = visibleView();

    if (troubleshootingView->isVisible())
    {
        heroButton->setVisible (false);

        horizontalLayout.setItemLayout (0, w - 100, w - 100, w - 100);
        juce::Component* across[] = { view };
        horizontalLayout.layOutComponents (across, 1, 50, 0, w - 100, h, false, true);

        verticalLayout.setItemLayout (0, 256, h, h);
        verticalLayout.setItemLayout (1, 0, h, h);
        juce::Component* down[] = { view };
        verticalLayout.layOutComponents (down, 1, 0, 20, w, h, true, false);
    }
    else
    {
        heroButton->setVisible (true);

        horizontalLayout.setItemLayout (0, w - 150, w - 150, w - 150);
        juce::Component* hero[] = { heroButton.get() };
        horizontalLayout.layOutComponents (hero, 1, 75, 0, w - 150, h, false, true);

        if (view != nullptr)
        {
            juce::Component* across[] = { view };
            horizontalLayout.layOutComponents (across, 1, 0, 0, w, h, false, true);
            view->setSize (w, view->getHeight());
        }

        verticalLayout.setItemLayout (0, 0, 500, 500);
        verticalLayout.setItemLayout (1, 256, h, h);
        verticalLayout.setItemLayout (2, 0, h, h);
        juce::Component* down[] = { heroButton.get(), view };
        verticalLayout.layOutComponents (down, view != nullptr ? 2 : 1, 0, 40, w, h, true, false);
    }

    if (updateDialog != nullptr)
        updateDialog->setBounds (0, 0, w, h);

    toast->setSize (w - 64, 60);
    toast->setTopLeftPosition (32, 550);

    troubleshootingLabel->setBounds (0, 0, w, 40);
    troubleshootingLabel->setVisible (troubleshootingMode);

    badgeButton->setTopLeftPosition (heroButton->getRight() - 60, heroButton->getBottom() - 50);

    switch (badgeKind)
    {
        case BadgeKind::update: badgeImage = juce::ImageCache::getFromMemory (BinaryData::badgeUpd_png, BinaryData::badgeUpd_pngSize); break;
        case BadgeKind::ok: badgeImage = juce::ImageCache::getFromMemory (BinaryData::badgeOk_png, BinaryData::badgeOk_pngSize); break;
        case BadgeKind::error: badgeImage = juce::ImageCache::getFromMemory (BinaryData::badgeErr_png, BinaryData::badgeErr_pngSize); break;
        case BadgeKind::none: break;
    }

    if (badgeKind != BadgeKind::none)
    {
        givePicture (*badgeButton, badgeImage);
        badgeButton->setVisible (true);
    }
    else
    {
        badgeButton->setVisible (false);
    }
}

void MainComponent::paint (juce::Graphics& g)
{
    // Made once from the size at the first paint; a resized window keeps this gradient.
    if (background == nullptr)
    {
        const auto w = static_cast<float> (getWidth());
        const auto h = static_cast<float> (getHeight());
        background = std::make_unique<juce::ColourGradient> (juce::Colour (0xff3c3c3c), 0.0f, 0.0f,
                                                             juce::Colour (0xff171717), w, 0.3f * h, true);
    }

    g.setGradientFill (*background);
    g.fillAll();
}
