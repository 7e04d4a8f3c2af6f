#include "ui/MainComponent.h"

#include "ui/Fonts.h"
#include "ui/states/InitialAppState.h"
#include "ui/states/UpdateResultAppState.h"
#include "update/EmbeddedImage.h"

#include <BinaryData.h>

#include <iostream>
#include <utility>

namespace ui
{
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
    const auto image = update::check();

    if (image.succeeded())
        return std::make_unique<InitialAppState>();

    std::cout << image.context << std::endl;
    return std::make_unique<UpdateResultAppState> (ResultReport::failure (image.number()));
}

/** The buttons of the views, by their component IDs. */
const std::pair<const char*, Control> controlsById[] = {
    { "action", Control::action },
    { "productPage", Control::productPage },
    { "helpCenter", Control::helpCenter },
    { "troubleshooting", Control::troubleshooting },
    { "updateFirmware", Control::updateFirmware },
    { "cancelUpdate", Control::cancelUpdate },
    { "goBack", Control::goBack },
    { "reinstall", Control::reinstall },
    { "proceedPython", Control::proceedPython },
    { "cancelPython", Control::cancelPython },
};
} // namespace

MainComponent::MainComponent (InformationReporter reportInformation)
    : informationReport (std::move (reportInformation)),
      closing (amplifierLink, [this] { hideWindow(); }, [this] { quitApplication(); }),
      state (firstState()),
      urlLauncher ([] (const juce::URL& url) { url.launchInDefaultBrowser(); }),
      quitHandler ([] { juce::JUCEApplication::quit(); }),
      updateFlowStartTime (juce::Time::getMillisecondCounter())
{
    heroImage = decodePicture (BinaryData::connectTheAmplifier_png, BinaryData::connectTheAmplifier_pngSize);
    heroButton = std::make_unique<juce::ImageButton>();
    heroButton->setComponentID ("hero");
    givePicture (*heroButton, heroImage);
    addAndMakeVisible (*heroButton);

    badgeImage = juce::ImageCache::getFromMemory (BinaryData::badgeUpd_png, BinaryData::badgeUpd_pngSize);
    badgeButton = std::make_unique<juce::ImageButton>();
    badgeButton->setComponentID ("badge");
    givePicture (*badgeButton, badgeImage);
    badgeButton->setVisible (false);
    addChildComponent (*badgeButton);

    initialView = std::make_unique<MessageScreenView>();
    initialView->setComponentID ("messageScreen");
    addAndMakeVisible (*initialView);
    initialView->addButtonListener (*this);

    connectedView = std::make_unique<ConnectedDeviceInfoView>();
    connectedView->setComponentID ("connectedScreen");
    addChildComponent (*connectedView);
    connectedView->addButtonListener (*this);

    troubleshootingView = std::make_unique<TroubleshootingPageView>();
    troubleshootingView->setComponentID ("troubleshootingScreen");
    troubleshootingView->addButtonListener (*this);
    addChildComponent (*troubleshootingView);

    pythonView = std::make_unique<PythonInstallInfoView>();
    pythonView->setComponentID ("pythonScreen");
    addChildComponent (*pythonView);
    pythonView->addButtonListener (*this);

    progressView = std::make_unique<FirmwareUpdateProgressView>();
    progressView->setComponentID ("progressScreen");
    addChildComponent (*progressView);

    toast = std::make_unique<MessageToast>();
    toast->setComponentID ("toast");
    addChildComponent (*toast);
    // The toast lies over the lower links; one it cut into would show as fragments around it.
    toast->hideWhileCovered (initialView->links());

    troubleshootingLabel = std::make_unique<juce::Label> (juce::String(), "Troubleshooting Mode");
    troubleshootingLabel->setComponentID ("troubleshootingBanner");
    troubleshootingLabel->setVisible (false);
    troubleshootingLabel->setColour (juce::Label::backgroundColourId, juce::Colour (0xff141414));
    troubleshootingLabel->setColour (juce::Label::textColourId, juce::Colour (0xffc8c8c8));
    troubleshootingLabel->setFont (ui::mediumFont());
    troubleshootingLabel->setJustificationType (juce::Justification::centred);
    addChildComponent (*troubleshootingLabel);

    // Above everything else, hidden until the window is closed during an update run.
    updateDialog = std::make_unique<UpdateInProgressDialog>();
    updateDialog->setComponentID ("updateDialog");
    updateDialog->onKeepUpdating = [this] { trace.write ("Dialog: Keep Updating"); };
    updateDialog->onCloseAnyway = [this]
    {
        trace.write ("Dialog: Close Anyway");
        closing.closeAnyway (*state);
    };
    addChildComponent (*updateDialog);

    setSize (375, 667);

    state->enter (*this);
}

MainComponent::~MainComponent()
{
    // Queued screen jobs refer to the children: drop them unrun.
    postedCalls.dropAll();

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
    if (updateDialog->isAsking() && ! state->asksBeforeClosing())
        updateDialog->dismiss();
}

bool MainComponent::requestState (std::unique_ptr<AppState> next)
{
    if (state->isBusy())
        return false;

    setState (std::move (next));
    return true;
}

//==============================================================================
void MainComponent::showInitialScreen()
{
    troubleshootingMode = false;
    hideAllViewsBut (initialView.get());
    initialView->showTroubleshootingLink (true);
    showMessageScreen (initialScreen());
    setHeroPicture (BinaryData::connectTheAmplifier_png, BinaryData::connectTheAmplifier_pngSize);
    resized();
    trace.write ("Screen: " + initialView->shownTitle() + " | " + initialView->shownDescription() + " | "
                 + initialView->shownActionText());
}

void MainComponent::showConnectingScreen()
{
    initialView->showActionDisabled (connectingButtonText);
    actionRole = ActionRole::none;
    resized();
    trace.write ("Screen: Connecting...");
}

void MainComponent::showResultScreen (const ResultReport& result)
{
    troubleshootingMode = false;
    hideAllViewsBut (initialView.get());

    // A result screen leads on only by quitting or to web pages.
    initialView->showTroubleshootingLink (false);

    const auto screen = resultScreenFor (result);
    showMessageScreen (screen);
    setHeroPicture (BinaryData::amplifier_png, BinaryData::amplifier_pngSize);
    resized();
    trace.write ("Screen: " + screen.title + " | " + screen.description + " | " + screen.buttonText);
}

void MainComponent::showMessageScreen (const ResultScreen& screen)
{
    badgeKind = screen.badge;
    actionRole = screen.role;
    initialView->showMessage (screen.title, screen.description, screen.buttonText);
}

void MainComponent::showTroubleshootingScreen()
{
    hideAllViewsBut (troubleshootingView.get());
    resized();
    trace.write ("Screen: Troubleshooting");
}

void MainComponent::showConnectedScreen (const juce::String& serial, const juce::String& mcuText,
                                         const juce::String& bluetoothText, const update::UpdatePlan& plan, bool lastUpdateUnfinished)
{
    offeredPlan = plan;
    setHeroPicture (BinaryData::amplifier_png, BinaryData::amplifier_pngSize);
    connectedView->showAmplifier (serial, mcuText, bluetoothText, lastUpdateUnfinished);
    hideAllViewsBut (connectedView.get());
    resized();

    auto line = "Screen: Connected | " + serial + " | " + mcuText + " | " + bluetoothText;

    if (lastUpdateUnfinished)
        line << " | " << connectedView->shownNotice();

    trace.write (line);
}

void MainComponent::showPythonProgressScreen()
{
    troubleshootingMode = false;
    hideAllViewsBut (progressView.get());
    progressView->startShowing (FirmwareUpdateProgressView::Work::pythonInstallation);
    badgeKind = BadgeKind::none;
    resized();
    trace.write ("Screen: Installing Python");
}

void MainComponent::showUpdateProgressScreen()
{
    setHeroPicture (BinaryData::amplifier_png, BinaryData::amplifier_pngSize);
    troubleshootingMode = false;
    hideAllViewsBut (progressView.get());
    progressView->startShowing (FirmwareUpdateProgressView::Work::firmwareUpdate);
    badgeKind = BadgeKind::update;
    resized();
    trace.write ("Screen: Updating");
}

void MainComponent::showProgress (double fraction)
{
    progressView->setProgress (fraction);
}

//==============================================================================
void MainComponent::showToast (const juce::String& text, int durationMs)
{
    toast->setText (text);
    toast->show (durationMs);
    trace.write ("Toast: " + text);
}

void MainComponent::markUpdateFlowStart()
{
    updateFlowStartTime = juce::Time::getMillisecondCounter();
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
        trace.write ("Screen: " + updateDialog->shownTexts().joinIntoString (" | "));
        updateDialog->ask();
        return;
    }

    closing.close (*state);
}

void MainComponent::hideWindow()
{
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        window->setVisible (false);
}

//==============================================================================
void MainComponent::buttonClicked (juce::Button* button)
{
    for (const auto& [id, control] : controlsById)
    {
        if (button->getComponentID() == id)
        {
            // The state may be replaced (and destroyed) by the click: nothing follows it here.
            state->clicked (control, *this);
            return;
        }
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
} // namespace ui
