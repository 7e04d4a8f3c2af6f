/*
 * Turns button clicks into Control values for a single listener, and turns a screen's texts into
 * one spoken line, which announcement() by default makes from tracedTexts().
 */
#include "ui/views/ScreenView.h"

namespace ui
{
ScreenView::ScreenView (const juce::String& id, Placement where) : placement (where)
{
    setComponentID (id);
}

void ScreenView::reportClicks (juce::Button& button, Control control)
{
    // The listener is looked up at click time, so it may be set, replaced or cleared after the
    // buttons are bound.
    button.onClick = [this, control]
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (controlListener != nullptr)
            controlListener->clicked (control);
    };
}

void ScreenView::describe (juce::Component& control, const juce::String& title, const juce::String& description)
{
    control.setTitle (title);
    control.setDescription (description);
}

juce::String ScreenView::announcement() const
{
    return spokenText (tracedTexts());
}

juce::String ScreenView::spokenText (const juce::StringArray& texts)
{
    juce::StringArray sentences;

    for (const auto& each : texts)
    {
        auto sentence = juce::StringArray::fromTokens (each, " \n\t", {}).joinIntoString (" ").trim();

        // Adjacent separators leave empty tokens: "a\n b" joins with two spaces, which this makes
        // one.
        while (sentence.contains ("  "))
            sentence = sentence.replace ("  ", " ");

        if (sentence.isEmpty())
            continue;

        if (! juce::String (".!?:").containsChar (sentence.getLastCharacter()))
            sentence << '.';

        sentences.add (sentence);
    }

    return sentences.joinIntoString (" ");
}
} // namespace ui
