#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ui
{
/** Tab and Shift+Tab through the window's controls: every visible, enabled component inside the
    window that wants the keyboard focus, in reading order (top to bottom, then left to right,
    each parent's children before the next sibling; a keyboard focus container counts as one
    stop), going round at either end. From the window itself, or from anything outside that
    list, Tab goes to the first control and Shift+Tab to the last. */
class WindowFocusTraverser : public juce::ComponentTraverser
{
public:
    /** window: the component whose controls are traversed; it must outlive the traverser. */
    explicit WindowFocusTraverser (juce::Component& window);

    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parentComponent) override;

private:
    juce::Component* step (juce::Component* current, bool forwards);

    juce::Component& window;
};
} // namespace ui
