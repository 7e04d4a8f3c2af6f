#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The JUCE tests need a message manager; this thread becomes the message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
