#include "ui/MainComponent.h"

#include "ui/FailureDetails.h"
#include "ui/Fonts.h"

#include <BinaryData.h>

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

MainComponent::MainComponent (device::DeviceManager& devices, InformationReporter reportInformation,
                              const session::OperationResult& startCheck, juce::File runLogFile)
    : informationReport (std::move (reportInformation)), window (*this, devices, startCheck), runLog (std::move (runLogFile))
{
    heroImage = decodePicture (BinaryData::connectTheAmplifier_png, BinaryData::connectTheAmplifier_pngSize);
    heroButton = std::make_unique<juce::ImageButton>();
    heroButton->setComponentID ("hero");
    givePicture (*heroButton, heroImage);
    addAndMakeVisible (*heroButton);

    badgeButton = std::make_unique<juce::ImageButton>();
    badgeButton->setComponentID ("badge");
    givePicture (*badgeButton, juce::ImageCache::getFromMemory (BinaryData::badgeUpd_png, BinaryData::badgeUpd_pngSize));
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
        window.closeAnyway();
    };
    addChildComponent (*updateDialog);

    setSize (375, 667);

    window.start();
}

MainComponent::~MainComponent()
{
    // Queued screen jobs refer to the children: drop them unrun.
    postedCalls.dropAll();

    // Waits for the current state's task, which is asked to stop first.
    window.stop();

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
void MainComponent::showInitialScreen()
{
    troubleshootingMode = false;
    initialView->showSupportButtons (false);
    initialView->showTroubleshootingLink (true);
    showMessageScreen (initialScreen());
    setHeroPicture (BinaryData::connectTheAmplifier_png, BinaryData::connectTheAmplifier_pngSize);
    showOnly (*initialView);
    trace.write ("Screen: " + initialView->shownTitle() + " | " + initialView->shownDescription() + " | "
                 + initialView->shownActionText());
}

void MainComponent::showConnectingScreen()
{
    // The view shown now stays; only the action button changes.
    initialView->showActionDisabled (connectingButtonText);
    actionRole = ActionRole::none;
    showScreenChrome();
    trace.write ("Screen: Connecting...");
}

void MainComponent::showResultScreen (const ResultReport& result)
{
    troubleshootingMode = false;

    // A result screen leads on only by quitting or to web pages.
    initialView->showTroubleshootingLink (false);
    initialView->showSupportButtons (result.kind() == ResultKind::failed);
    shownResult = result;

    const auto screen = resultScreenFor (result);
    showMessageScreen (screen);
    setHeroPicture (BinaryData::amplifier_png, BinaryData::amplifier_pngSize);
    showOnly (*initialView);
    trace.write ("Screen: " + screen.title + " | " + screen.description + " | " + screen.buttonText);
}

void MainComponent::showMessageScreen (const ResultScreen& screen)
{
    setBadge (screen.badge);
    actionRole = screen.role;
    initialView->showMessage (screen.title, screen.description, screen.buttonText);
}

void MainComponent::showTroubleshootingScreen()
{
    showOnly (*troubleshootingView);
    trace.write ("Screen: Troubleshooting");
}

void MainComponent::showConnectedScreen (const juce::String& serial, const juce::String& mcuText,
                                         const juce::String& bluetoothText, bool lastUpdateUnfinished)
{
    setHeroPicture (BinaryData::amplifier_png, BinaryData::amplifier_pngSize);
    connectedView->showAmplifier (serial, mcuText, bluetoothText, lastUpdateUnfinished);
    showOnly (*connectedView);

    auto line = "Screen: Connected | " + serial + " | " + mcuText + " | " + bluetoothText;

    if (lastUpdateUnfinished)
        line << " | " << connectedView->shownNotice();

    trace.write (line);
}

void MainComponent::showPythonProgressScreen()
{
    troubleshootingMode = false;
    progressView->startShowing (FirmwareUpdateProgressView::Work::pythonInstallation);
    setBadge (BadgeKind::none);
    showOnly (*progressView);
    trace.write ("Screen: Installing Python");
}

void MainComponent::showUpdateProgressScreen()
{
    setHeroPicture (BinaryData::amplifier_png, BinaryData::amplifier_pngSize);
    troubleshootingMode = false;
    progressView->startShowing (FirmwareUpdateProgressView::Work::firmwareUpdate);
    setBadge (BadgeKind::update);
    showOnly (*progressView);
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

void MainComponent::setTroubleshootingMode (bool shouldBeOn)
{
    troubleshootingMode = shouldBeOn;
}

void MainComponent::askBeforeClosing()
{
    trace.write ("Screen: " + updateDialog->shownTexts().joinIntoString (" | "));
    updateDialog->ask();
}

void MainComponent::dismissCloseQuestion()
{
    if (updateDialog->isAsking())
        updateDialog->dismiss();
}

void MainComponent::hideWindow()
{
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->setVisible (false);
}

//==============================================================================
void MainComponent::buttonClicked (juce::Button* button)
{
    if (button->getComponentID() == "copyDetails")
    {
        if (shownResult.has_value())
            copyFailureDetails (*shownResult, window.getOfferedPlan(), runLog);

        showToast ("Details copied to the clipboard.", 2000);
        return;
    }

    if (button->getComponentID() == "openLogFolder")
    {
        openLogFolder();
        return;
    }

    for (const auto& [id, control] : controlsById)
    {
        if (button->getComponentID() == id)
        {
            // The state may be replaced (and destroyed) by the click: nothing follows it here.
            window.clicked (control);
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

void MainComponent::setBadge (BadgeKind kind)
{
    badgeKind = kind;

    switch (kind)
    {
        case BadgeKind::update: givePicture (*badgeButton, juce::ImageCache::getFromMemory (BinaryData::badgeUpd_png, BinaryData::badgeUpd_pngSize)); break;
        case BadgeKind::ok: givePicture (*badgeButton, juce::ImageCache::getFromMemory (BinaryData::badgeOk_png, BinaryData::badgeOk_pngSize)); break;
        case BadgeKind::error: givePicture (*badgeButton, juce::ImageCache::getFromMemory (BinaryData::badgeErr_png, BinaryData::badgeErr_pngSize)); break;
        case BadgeKind::none: break;
    }

    badgeButton->setVisible (kind != BadgeKind::none);
}

std::array<juce::Component*, 5> MainComponent::views() const
{
    return { initialView.get(), connectedView.get(), troubleshootingView.get(), progressView.get(), pythonView.get() };
}

void MainComponent::showOnly (juce::Component& view)
{
    for (auto* each : views())
        each->setVisible (each == &view);

    showScreenChrome();
}

void MainComponent::showScreenChrome()
{
    troubleshootingLabel->setVisible (troubleshootingMode);
    resized();
}

juce::Component* MainComponent::visibleView() const
{
    for (auto* each : views())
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
    badgeButton->setTopLeftPosition (heroButton->getRight() - 60, heroButton->getBottom() - 50);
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
