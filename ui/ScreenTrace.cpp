#include "ui/ScreenTrace.h"

#include "platform/LineSink.h"

#include <cstdlib>

namespace ui
{
ScreenTrace::ScreenTrace()
{
    if (const char* trace = std::getenv ("ORVIK_TRACE_SCREENS"); trace != nullptr && juce::String (trace) == "1")
        enabled = true;
}

void ScreenTrace::write (const juce::String& line) const
{
    const auto written = line.replace ("\n", "\\n").toStdString();

    if (enabled)
        platform::reportLine (written);
    else
        platform::logLine (written);
}

void ScreenTrace::writeScreen (const juce::StringArray& texts) const
{
    write ("Screen: " + texts.joinIntoString (" | "));
}
} // namespace ui
