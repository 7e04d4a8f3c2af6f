#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rounded box with one line of text that fades in over any screen and fades out again after
    a given time. It starts hidden; the owner sets its bounds and text. */
class MessageToast : public juce::Component, public juce::Timer
{
public:
    MessageToast();
    ~MessageToast() override;

    /** Sets the text without notification; does not show or hide the toast. */
    void setText (const juce::String& text);

    /** Fades the toast in over 200 ms (unless it is already fully visible) and hides it again
        durationMs after this call; a second call restarts the time. */
    void show (int durationMs);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Fades the toast out over 150 ms and hides it; fires once per show(). */
    void timerCallback() override;

    juce::Label label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageToast)
};
