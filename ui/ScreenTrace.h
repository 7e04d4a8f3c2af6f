#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
/** The window's screen changes and toasts written to standard output, one line each, with line
    breaks written as \n. The window tests read these lines rather than pixels. */
class ScreenTrace
{
public:
    /** On when the environment variable ORVIK_TRACE_SCREENS is "1". */
    ScreenTrace();

    void setEnabled (bool shouldTrace) { enabled = shouldTrace; }

    /** Writes line when tracing is on. */
    void write (const juce::String& line) const;

private:
    bool enabled = false;
};
} // namespace ui
