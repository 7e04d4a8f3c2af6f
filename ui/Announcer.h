#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** Says a text to the user's screen reader, if one runs: the window hands it every screen it
    shows, every toast and the close question. This one posts the text through JUCE's
    accessibility (AccessibilityHandler::postAnnouncement); tests put one of their own in its
    place (MainComponent::setAnnouncer). Message thread only. */
class Announcer
{
public:
    virtual ~Announcer() = default;

    /** Posts text at medium priority; an empty text says nothing. */
    virtual void announce (const juce::String& text);
};
} // namespace ui
