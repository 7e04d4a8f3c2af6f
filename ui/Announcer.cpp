/*
 * Forwards non-empty text to the platform's screen reader through JUCE.
 */
#include "ui/Announcer.h"

namespace ui
{
void Announcer::announce (const juce::String& text)
{
    // Stops a wrong-thread call in debug builds only.
    JUCE_ASSERT_MESSAGE_THREAD

    if (text.isNotEmpty())
        juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium);
}
} // namespace ui
