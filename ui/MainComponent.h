#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the main window: every screen of the updater lives here. */
class MainComponent : public juce::Component
{
public:
    MainComponent();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
