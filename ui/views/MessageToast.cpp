#include "ui/views/MessageToast.h"

#include "ui/Fonts.h"
#include "ui/views/ViewStyle.h"

namespace ui
{
MessageToast::MessageToast()
{
    ui::style::setUpLabel (label, {}, ui::bodyFont(), 0xffc8c8c8, juce::Justification::centred);
    label.setComponentID ("text");
    addAndMakeVisible (label);
    setVisible (false);
}

MessageToast::~MessageToast()
{
    forgetCoveredComponents();
    stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
}

void MessageToast::setText (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
}

void MessageToast::show (int durationMs)
{
    stopTimer();

    // Fades in from opacity 0 unless the toast is already fully visible, without a proxy.
    juce::Desktop::getInstance().getAnimator().fadeIn (this, 200);

    startTimer (durationMs);
}

void MessageToast::timerCallback()
{
    // The toast hides at once; a snapshot of it fades out in its place.
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut (this, 150);

    setVisible (false);
    stopTimer();
}

void MessageToast::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff404040));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
}

void MessageToast::resized()
{
    label.setBounds (0, 0, getWidth(), getHeight());
    updateCoveredComponents();
}

//==============================================================================
void MessageToast::hideWhileCovered (const std::vector<juce::Component*>& components)
{
    forgetCoveredComponents();

    for (auto* each : components)
    {
        hiddenWhileCovered.emplace_back (each);
        each->addComponentListener (this); // their moves and screen changes count too
    }

    updateCoveredComponents();
}

bool MessageToast::covers (const juce::Component& component) const
{
    const auto* parent = getParentComponent();

    if (parent == nullptr || ! isVisible() || ! component.isVisible())
        return false;

    const auto area = parent->getLocalArea (&component, component.getLocalBounds());
    return area.intersects (getBounds());
}

void MessageToast::updateCoveredComponents()
{
    // A link that the box covers only in part would show as fragments of text around it, so
    // whatever the toast touches disappears whole while it shows.
    for (auto& each : hiddenWhileCovered)
    {
        if (each == nullptr)
            continue;

        const bool hide = covers (*each);
        each->setAlpha (hide ? 0.0f : 1.0f);
        each->setInterceptsMouseClicks (! hide, ! hide);
    }
}

void MessageToast::forgetCoveredComponents()
{
    for (auto& each : hiddenWhileCovered)
    {
        if (each == nullptr)
            continue;

        each->removeComponentListener (this);
        each->setAlpha (1.0f);
        each->setInterceptsMouseClicks (true, true);
    }

    hiddenWhileCovered.clear();
}

void MessageToast::visibilityChanged()
{
    updateCoveredComponents();
}

void MessageToast::moved()
{
    updateCoveredComponents();
}

void MessageToast::componentMovedOrResized (juce::Component&, bool, bool)
{
    updateCoveredComponents();
}

void MessageToast::componentVisibilityChanged (juce::Component&)
{
    updateCoveredComponents();
}
} // namespace ui
