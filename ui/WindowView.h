#pragma once

#include "ui/states/ResultKind.h"
#include "ui/views/ScreenView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <typeinfo>

namespace ui
{
/** The pictures the window shows above a screen. */
enum class Picture
{
    connectTheAmplifier, ///< the cable going into the amplifier
    amplifier            ///< the amplifier alone
};

/** What the window shows around a screen. An empty field keeps what was shown before. */
struct ScreenFrame
{
    std::optional<Picture> picture;
    std::optional<BadgeKind> badge;
    std::optional<bool> troubleshootingBanner; ///< "Troubleshooting Mode" across the top
};

/** What the window can be told to show. The window decides nothing: it shows what it is told
    and hands every click to its ControlListener. Message thread only. */
class WindowView
{
public:
    virtual ~WindowView() = default;

    /** The window's screen of type View, made and registered once by the window. */
    template <typename View>
    View& screen()
    {
        return dynamic_cast<View&> (screenOfType (typeid (View)));
    }

    /** Shows screen (already filled) in front of the others, with frame around it, and writes
        its trace line. */
    virtual void showScreen (ScreenView& screen, const ScreenFrame& frame) = 0;

    /** screen has changed what it shows without coming to the front: lays the window out again
        and writes screen's trace line. */
    virtual void screenChanged (ScreenView& screen) = 0;

    /** Shows text in the toast for durationMs. */
    virtual void showToast (const juce::String& text, int durationMs) = 0;

    /** Shows the "Update in progress" question over everything ("Keep Updating" is its default). */
    virtual void askBeforeClosing() = 0;

    /** Takes the "Update in progress" question away, if it is open. */
    virtual void dismissCloseQuestion() = 0;

    /** Hides the top-level window (while a task ends after closing). */
    virtual void hideWindow() = 0;

protected:
    /** The registered screen whose dynamic type is type. */
    virtual ScreenView& screenOfType (const std::type_info& type) = 0;
};
} // namespace ui
