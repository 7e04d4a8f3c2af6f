/*
 * Moves the keyboard focus through one window's controls as a closed ring. JUCE's own traverser
 * supplies the ordered list, and step() finds the current control in it and picks the neighbour,
 * wrapping at the ends.
 */
#include "ui/WindowFocusTraverser.h"

#include <algorithm>

namespace ui
{
WindowFocusTraverser::WindowFocusTraverser (juce::Component& windowToTraverse) : window (windowToTraverse) {}

juce::Component* WindowFocusTraverser::getDefaultComponent (juce::Component* parentComponent)
{
    return juce::KeyboardFocusTraverser().getDefaultComponent (parentComponent);
}

juce::Component* WindowFocusTraverser::getNextComponent (juce::Component* current)
{
    return step (current, true);
}

juce::Component* WindowFocusTraverser::getPreviousComponent (juce::Component* current)
{
    return step (current, false);
}

std::vector<juce::Component*> WindowFocusTraverser::getAllComponents (juce::Component* parentComponent)
{
    return juce::KeyboardFocusTraverser().getAllComponents (parentComponent);
}

juce::Component* WindowFocusTraverser::step (juce::Component* current, bool forwards)
{
    // Fetched anew for each step, so controls shown, hidden or disabled since the last key press
    // are taken into account.
    const auto controls = getAllComponents (&window);

    if (controls.empty())
        return nullptr;

    const auto found = std::find (controls.begin(), controls.end(), current);

    // Also the path for a null current, which is not in the list.
    if (found == controls.end())
        return forwards ? controls.front() : controls.back();

    if (forwards)
        return std::next (found) == controls.end() ? controls.front() : *std::next (found);

    // With A, B, C, going back from A gives C; a lone control gives itself.
    return found == controls.begin() ? controls.back() : *std::prev (found);
}
} // namespace ui
