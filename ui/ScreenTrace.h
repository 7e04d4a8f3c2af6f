#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
/** The window's screen changes and toasts, one line each, with line breaks written as \n: always
    in the run's log, and on standard output while tracing is on. The window tests read these
    lines rather than pixels. */
class ScreenTrace
{
public:
    /** On when the environment variable ORVIK_TRACE_SCREENS is "1". */
    ScreenTrace();

    void setEnabled (bool shouldTrace) { enabled = shouldTrace; }

    /** Reports line when tracing is on; otherwise hands it on for the run's log only. */
    void write (const juce::String& line) const;

    /** Writes the line of a screen that shows texts: "Screen: " and the texts joined by " | ". */
    void writeScreen (const juce::StringArray& texts) const;

private:
    bool enabled = false;
};
} // namespace ui
