#include "ui/ScreenTrace.h"

#include <cstdlib>
#include <iostream>

namespace ui
{
ScreenTrace::ScreenTrace()
{
    if (const char* trace = std::getenv ("ORVIK_TRACE_SCREENS"); trace != nullptr && juce::String (trace) == "1")
        enabled = true;
}

void ScreenTrace::write (const juce::String& line) const
{
    if (enabled)
        std::cout << line.replace ("\n", "\\n") << std::endl;
}
} // namespace ui
