/*
 * Builds all the window's children up front and afterwards only switches their visibility, bounds
 * and pictures. A shown or changed screen takes one path: frame parts and visibility, then layout,
 * trace, keyboard focus and announcement, in that order because layout and focus both look up the
 * visible screen. Clicks run the other way, through tellListener to a single listener that may be
 * null. While the close question is open, it receives the keys that reach this component and focus
 * is not moved to a screen's action.
 */
#include "ui/MainComponent.h"

#include "ui/Fonts.h"
#include "ui/WindowFocusTraverser.h"
#include "ui/views/ConnectedDeviceInfoView.h"
#include "ui/views/FirmwareUpdateProgressView.h"
#include "ui/views/MessageScreenView.h"
#include "ui/views/PythonInstallInfoView.h"
#include "ui/views/TroubleshootingPageView.h"

#include <BinaryData.h>

namespace ui
{
namespace
{
juce::Image decodePicture (const void* data, int size)
{
    // Decodes on every call and yields a null image for data no format recognises; the badges go
    // through ImageCache instead.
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

// The pictures do nothing: no keyboard focus and nothing for a screen reader (the screens' texts
// say what they show).
void makeDecorative (juce::Component& picture)
{
    picture.setWantsKeyboardFocus (false);
    picture.setAccessible (false);
}

/** The main action, when it can be clicked now. */
juce::Button* enabledMainAction (ScreenView* screen)
{
    // Focus and the Return key both use this test, so a hidden or disabled action gets neither; a
    // null screen simply yields null.
    auto* action = screen != nullptr ? screen->mainAction() : nullptr;
    return action != nullptr && action->isEnabled() && action->isVisible() ? action : nullptr;
}
} // namespace

MainComponent::MainComponent()
{
    heroImage = decodePicture (BinaryData::connectTheAmplifier_png, BinaryData::connectTheAmplifier_pngSize);
    heroButton = std::make_unique<juce::ImageButton>();
    heroButton->setComponentID ("hero");
    givePicture (*heroButton, heroImage);
    makeDecorative (*heroButton);
    // Later children are drawn over earlier ones, so the order of adding is the stacking order:
    // picture, badge, screens, toast, banner, question.
    addAndMakeVisible (*heroButton);

    badgeButton = std::make_unique<juce::ImageButton>();
    badgeButton->setComponentID ("badge");
    givePicture (*badgeButton, juce::ImageCache::getFromMemory (BinaryData::badgeUpd_png, BinaryData::badgeUpd_pngSize));
    badgeButton->setVisible (false);
    makeDecorative (*badgeButton);
    addChildComponent (*badgeButton);

    // Every screen the window can show, once; the first one shows at the start.
    addScreen<MessageScreenView>();
    addScreen<ConnectedDeviceInfoView>();
    addScreen<TroubleshootingPageView>();
    addScreen<PythonInstallInfoView>();
    addScreen<FirmwareUpdateProgressView>();
    // visibleScreen() returns the first visible entry, so exactly one should be visible from here
    // on.
    screens.front()->setVisible (true);

    toast = std::make_unique<MessageToast>();
    toast->setComponentID ("toast");
    addChildComponent (*toast);

    // The toast lies over the lower links; one it cut into would show as fragments around it.
    std::vector<juce::Component*> uncut;

    for (auto& each : screens)
        for (auto* part : each->partsTheToastMustNotCut())
            uncut.push_back (part);

    toast->hideWhileCovered (uncut);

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
    updateDialog->onKeepUpdating = [this]
    {
        trace.write ("Dialog: Keep Updating");
        // focusMainAction does nothing while the question is still open, so the focus moves only
        // if the dialog has closed it before this call.
        focusMainAction();
        tellListener (Control::keepUpdating);
    };
    updateDialog->onCloseAnyway = [this]
    {
        trace.write ("Dialog: Close Anyway");
        tellListener (Control::closeAnyway);
    };
    addChildComponent (*updateDialog);

    setTitle ("Orvik GO Firmware Updater");
    setWantsKeyboardFocus (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // Last, because it triggers resized(), which uses the toast, banner and badge without checking
    // that they exist.
    setSize (375, 667);
}

MainComponent::~MainComponent()
{
    // The desktop keeps a plain pointer to this listener, so it is taken out before anything else
    // goes.
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // Children in the reverse order of their creation.
    updateDialog.reset();
    troubleshootingLabel.reset();
    // Gone before the screens, whose parts it was handed in hideWhileCovered.
    toast.reset();

    // Popping from the back fixes the order; clearing the vector would not guarantee it.
    while (! screens.empty())
        screens.pop_back();

    badgeButton.reset();
    heroButton.reset();
}

template <typename View>
void MainComponent::addScreen()
{
    // The vector owns the view through a pointer, so this reference stays good when the vector
    // grows.
    auto& added = *screens.emplace_back (std::make_unique<View>());
    added.setControlListener (controlListener);
    addChildComponent (added);
}

void MainComponent::setControlListener (ControlListener* listener)
{
    controlListener = listener;

    // The screens were given the earlier pointer in addScreen, so a change, null included, has to
    // reach them too.
    for (auto& each : screens)
        each->setControlListener (listener);
}

void MainComponent::setAnnouncer (Announcer* replacement) noexcept
{
    // Never null, so the callers announce without a check.
    announcer = replacement != nullptr ? replacement : &screenReader;
}

void MainComponent::closeRequested()
{
    tellListener (Control::closeWindow);
}

void MainComponent::tellListener (Control control)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (controlListener != nullptr)
        controlListener->clicked (control);
}

//==============================================================================
void MainComponent::showScreen (ScreenView& screen, const ScreenFrame& frame)
{
    // An empty frame field leaves that part as the previous screen had it.
    JUCE_ASSERT_MESSAGE_THREAD

    if (frame.badge.has_value())
        setBadge (*frame.badge);

    if (frame.picture.has_value())
        showPicture (*frame.picture);

    if (frame.troubleshootingBanner.has_value())
        troubleshootingLabel->setVisible (*frame.troubleshootingBanner);

    for (auto& each : screens)
        each->setVisible (each.get() == &screen);

    // After the picture and visibility are set: a new picture resizes its button, and the layout
    // is chosen by the visible screen.
    resized();
    trace.writeScreen (screen.tracedTexts());
    focusMainAction();
    announcer->announce (screen.announcement());
}

void MainComponent::screenChanged (ScreenView& screen)
{
    JUCE_ASSERT_MESSAGE_THREAD
    resized();
    trace.writeScreen (screen.tracedTexts());
    focusMainAction();
    announcer->announce (screen.announcement());
}

ScreenView& MainComponent::screenOfType (const std::type_info& type)
{
    // typeid compares the actual class, so a class derived from the requested one does not match.
    for (auto& each : screens)
        if (typeid (*each) == type)
            return *each;

    jassertfalse; // every screen is registered in the constructor
    // Reached in builds where the assertion does nothing; the reference must still name a screen.
    return *screens.front();
}

void MainComponent::showToast (const juce::String& text, int durationMs)
{
    toast->setText (text);
    toast->show (durationMs);
    trace.write ("Toast: " + text);
    announcer->announce (text);
}

void MainComponent::askBeforeClosing()
{
    trace.writeScreen (updateDialog->shownTexts());
    updateDialog->ask();
    announcer->announce (updateDialog->announcement());
}

void MainComponent::dismissCloseQuestion()
{
    if (updateDialog->isAsking())
        updateDialog->dismiss();
}

void MainComponent::hideWindow()
{
    // A component with no parent is its own top level, so outside a window nothing is hidden.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->setVisible (false);
}

//==============================================================================
void MainComponent::showPicture (Picture picture)
{
    switch (picture)
    {
        case Picture::connectTheAmplifier: heroImage = decodePicture (BinaryData::connectTheAmplifier_png, BinaryData::connectTheAmplifier_pngSize); break;
        case Picture::amplifier: heroImage = decodePicture (BinaryData::amplifier_png, BinaryData::amplifier_pngSize); break;
    }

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

ScreenView* MainComponent::visibleScreen() const
{
    // isVisible is the component's own flag, so the screen is found even while the window is
    // hidden.
    for (auto& each : screens)
        if (each->isVisible())
            return each.get();

    return nullptr;
}

void MainComponent::focusMainAction()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Off the desktop nothing can take the focus; the open question keeps it.
    if (! isShowing() || updateDialog->isAsking())
        return;

    if (auto* action = enabledMainAction (visibleScreen()))
        action->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

void MainComponent::focusGained (FocusChangeType)
{
    // The window itself holds the focus only while its screen has no main action to click.
    if (auto* action = enabledMainAction (visibleScreen()); action != nullptr && ! updateDialog->isAsking())
        action->grabKeyboardFocus();
}

void MainComponent::globalFocusChanged (juce::Component*)
{
    // The window frame takes the focus itself when the window becomes active: hand it on.
    auto* top = getTopLevelComponent();

    // Only focus on the frame itself is passed on; focus on any child stays where it is.
    if (top != this && juce::Component::getCurrentlyFocusedComponent() == top)
        focusMainAction();
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (updateDialog->isAsking())
        return updateDialog->keyPressed (key);

    auto* screen = visibleScreen();

    if (key == juce::KeyPress::returnKey)
    {
        if (auto* action = enabledMainAction (screen))
        {
            // The click is delivered asynchronously, after this handler has returned.
            action->triggerClick();
            return true;
        }

        // Unhandled, so the key can go on to a parent.
        return false;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        if (auto* cancel = screen != nullptr ? screen->cancelAction() : nullptr; cancel != nullptr && cancel->isEnabled())
        {
            cancel->triggerClick();
            return true;
        }

        return false;
    }

    return false;
}

std::unique_ptr<juce::ComponentTraverser> MainComponent::createKeyboardFocusTraverser()
{
    return std::make_unique<WindowFocusTraverser> (*this);
}

void MainComponent::resized()
{
    if (heroButton == nullptr)
        return; // during construction or destruction

    const int w = getWidth();
    const int h = getHeight();
    auto* view = visibleScreen();

    if (view != nullptr && view->getPlacement() == ScreenView::Placement::wholePage)
    {
        heroButton->setVisible (false);

        // At width 375 the page is 275 wide from x = 50, leaving 50 at either side.
        horizontalLayout.setItemLayout (0, w - 100, w - 100, w - 100);
        juce::Component* across[] = { view };
        horizontalLayout.layOutComponents (across, 1, 50, 0, w - 100, h, false, true);

        verticalLayout.setItemLayout (0, 256, h, h);
        verticalLayout.setItemLayout (1, 0, h, h);
        juce::Component* down[] = { view };
        // The last argument, false, keeps the x and width of the horizontal pass.
        verticalLayout.layOutComponents (down, 1, 0, 20, w, h, true, false);
    }
    else
    {
        heroButton->setVisible (true);

        // At width 375 the picture is 225 wide from x = 75.
        horizontalLayout.setItemLayout (0, w - 150, w - 150, w - 150);
        juce::Component* hero[] = { heroButton.get() };
        horizontalLayout.layOutComponents (hero, 1, 75, 0, w - 150, h, false, true);

        if (view != nullptr)
        {
            juce::Component* across[] = { view };
            horizontalLayout.layOutComponents (across, 1, 0, 0, w, h, false, true);
            // Item 0 still carries the picture's w - 150, so the full width is set outright.
            view->setSize (w, view->getHeight());
        }

        // The picture may shrink to nothing, while the screen below it asks for at least 256.
        verticalLayout.setItemLayout (0, 0, 500, 500);
        verticalLayout.setItemLayout (1, 256, h, h);
        verticalLayout.setItemLayout (2, 0, h, h);
        juce::Component* down[] = { heroButton.get(), view };
        verticalLayout.layOutComponents (down, view != nullptr ? 2 : 1, 0, 40, w, h, true, false);
    }

    if (updateDialog != nullptr)
        updateDialog->setBounds (0, 0, w, h);

    // At width 375 this is 311 wide with 32 at either side; it ends at y = 610 of the starting
    // 667.
    toast->setSize (w - 64, 60);
    toast->setTopLeftPosition (32, 550);

    troubleshootingLabel->setBounds (0, 0, w, 40);

    // Placed last because it hangs on the picture's corner: with the picture's right edge at 300
    // the badge starts at x = 240.
    badgeButton->setTopLeftPosition (heroButton->getRight() - 60, heroButton->getBottom() - 50);
}

void MainComponent::paint (juce::Graphics& g)
{
    // Made once from the size at the first paint; a resized window keeps this gradient.
    if (background == nullptr)
    {
        const auto w = static_cast<float> (getWidth());
        const auto h = static_cast<float> (getHeight());
        // Radial, centred on the top left corner: at 375 by 667 the dark colour is reached at a
        // distance of about 425, the way to (375, 200).
        background = std::make_unique<juce::ColourGradient> (juce::Colour (0xff3c3c3c), 0.0f, 0.0f,
                                                             juce::Colour (0xff171717), w, 0.3f * h, true);
    }

    g.setGradientFill (*background);
    g.fillAll();
}
} // namespace ui
