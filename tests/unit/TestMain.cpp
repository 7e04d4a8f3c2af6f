#include "app/ConsoleLineSink.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The JUCE tests need a message manager; this thread becomes the message thread. The lines the
// lower layers report are printed as the updater prints them, so tests can read them.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    app::installConsoleLineSink();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
