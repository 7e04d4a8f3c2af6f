#include "ui/views/MessageToast.h"

#include "ui/Fonts.h"
#include "ui/views/ViewStyle.h"

MessageToast::MessageToast()
{
    ui::style::setUpLabel (label, {}, ui::bodyFont(), 0xffc8c8c8, juce::Justification::centred);
    addAndMakeVisible (label);
    setVisible (false);
}

MessageToast::~MessageToast()
{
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
}
