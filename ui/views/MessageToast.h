#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ui
{
/** A rounded box with one line of text that fades in over any screen and fades out again after
    a given time. It starts hidden; the owner sets its bounds and text. */
class MessageToast : public juce::Component, public juce::Timer, private juce::ComponentListener
{
public:
    MessageToast();
    ~MessageToast() override;

    /** Sets the text without notification; does not show or hide the toast. */
    void setText (const juce::String& text);

    /** The text as last set (shown or not). */
    juce::String shownText() const { return label.getText(); }

    /** Fades the toast in over 200 ms (unless it is already fully visible) and hides it again
        durationMs after this call; a second call restarts the time. */
    void show (int durationMs);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Fades the toast out over 150 ms and hides it; fires once per show(). */
    void timerCallback() override;

    /** Components (on any screen) that the toast must never cut into fragments: while the toast
        shows, each of them that it covers even in part is made fully transparent and ignores the
        mouse; they come back when the toast hides. Their own alpha is otherwise 1 (the toast
        restores that value). A component deleted before the toast is simply left out. */
    void hideWhileCovered (const std::vector<juce::Component*>& components);

    /** True while the toast shows over part of component (in any common parent's coordinates). */
    bool covers (const juce::Component& component) const;

    void visibilityChanged() override;
    void moved() override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void updateCoveredComponents();
    void forgetCoveredComponents();

    juce::Label label; ///< component ID "text"
    std::vector<juce::Component::SafePointer<juce::Component>> hiddenWhileCovered;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageToast)
};
} // namespace ui
