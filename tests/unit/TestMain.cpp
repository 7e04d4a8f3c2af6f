#include "app/ConsoleLineSink.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The JUCE tests need a message manager; this thread becomes the message thread. The lines the
// lower layers report are printed as the updater prints them, so tests can read them.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Update runs in the tests append to the update history: never in the home of whoever runs them.
    ::setenv ("ORVIK_LOG_FOLDER", testsupport::testLogFolder().c_str(), 0);

    app::installConsoleLineSink();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
