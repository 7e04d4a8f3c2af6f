#pragma once

#include "ui/PostedCalls.h"
#include "ui/WindowView.h"

#include <functional>
#include <utility>

namespace ui
{
/** The controller's way to the window's screens: queues screen jobs to run after the current
    call, and shows a screen, filled by the caller, with its frame on the WindowView. The
    states say what each screen shows; the view derives the layout and the trace line.
    Message thread, except post(). */
class Screens
{
public:
    explicit Screens (WindowView& windowView) : view (windowView) {}

    /** Any thread: queues a screen job for the message thread, after the current call. */
    void post (std::function<void()> job) { postedCalls.post (std::move (job)); }

    /** Runs the queued screen jobs now rather than at the next turn of the message loop. */
    void runPostedJobs() { postedCalls.runNow(); }

    /** Drops the queued screen jobs unrun. */
    void dropPostedJobs() { postedCalls.dropAll(); }

    /** The window's screen of type View. */
    template <typename View>
    View& screen()
    {
        return view.screen<View>();
    }

    /** Fills the screen of type View with fill (called with the screen), then shows it with frame. */
    template <typename View, typename Fill>
    void show (const ScreenFrame& frame, Fill&& fill)
    {
        auto& shown = screen<View>();
        fill (shown);
        view.showScreen (shown, frame);
    }

    /** Shows the screen of type View as it is, with frame. */
    template <typename View>
    void show (const ScreenFrame& frame)
    {
        show<View> (frame, [] (View&) {});
    }

    /** Whether the connected screen shows the "Troubleshooting Mode" banner: the connection
        started from the troubleshooting page. */
    void setTroubleshootingMode (bool shouldBeOn) { troubleshooting = shouldBeOn; }
    bool troubleshootingMode() const noexcept { return troubleshooting; }

    void showToast (const juce::String& text, int durationMs) { view.showToast (text, durationMs); }

    /** The window itself, for what is not a screen (the close question, hiding). */
    WindowView& window() { return view; }

private:
    WindowView& view;
    PostedCalls postedCalls;
    bool troubleshooting = false;

    JUCE_DECLARE_NON_COPYABLE (Screens)
};
} // namespace ui
