#pragma once

#include "ui/views/Control.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ui
{
/** The base of every screen the window shows one at a time.

    A screen says where it goes in the window (placement), what its trace line says
    (tracedTexts) and which of its buttons stand for which Control; the window does the rest in
    one place for all screens: showing one and hiding the others, the layout, the trace and
    passing the clicks on.
*/
class ScreenView : public juce::Component
{
public:
    /** Where a screen goes in the window. */
    enum class Placement
    {
        belowPicture, ///< under the hero picture, across the whole width
        wholePage     ///< the whole window without the picture, with side margins
    };

    /** id: the screen's component ID, which tests look for. */
    ScreenView (const juce::String& id, Placement placement);

    Placement getPlacement() const noexcept { return placement; }

    /** What the screen shows, for its trace line ("Screen: " and these joined by " | "). */
    virtual juce::StringArray tracedTexts() const = 0;

    /** Parts that a toast lying over them must hide rather than cut into fragments. */
    virtual std::vector<juce::Component*> partsTheToastMustNotCut() { return {}; }

    /** The screen's main action: it takes the keyboard focus when the screen is shown, and
        Return clicks it when nothing else that takes Return has the focus. Null, or a disabled
        button: the screen has none now. */
    virtual juce::Button* mainAction() { return nullptr; }

    /** The screen's "Cancel" or "Back", which Escape clicks; null where the screen has none. */
    virtual juce::Button* cancelAction() { return nullptr; }

    /** What a screen reader says when the screen is shown or changes: by default the traced
        texts, one sentence each. */
    virtual juce::String announcement() const;

    /** texts as one spoken line: line breaks and runs of spaces become one space, and each text
        ends a sentence. */
    static juce::String spokenText (const juce::StringArray& texts);

    /** listener hears every button bound with reportClicks; null: nobody. */
    void setControlListener (ControlListener* listener) noexcept { controlListener = listener; }

protected:
    /** A click on button reaches the listener as control. */
    void reportClicks (juce::Button& button, Control control);

    /** Gives a control its accessible title and, where the title alone does not say what it
        does, its description. */
    static void describe (juce::Component& control, const juce::String& title, const juce::String& description = {});

private:
    const Placement placement;
    ControlListener* controlListener = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScreenView)
};
} // namespace ui
