#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>
#include <string>

namespace testsupport
{
/** The first descendant of parent (depth first) whose component ID is id, as a Part. Throws, which
    fails the test, when there is none or it is no Part. */
template <typename Part = juce::Component>
Part& partWithId (const juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id)
            if (auto* part = dynamic_cast<Part*> (child))
                return *part;

        try
        {
            return partWithId<Part> (*child, id);
        }
        catch (const std::out_of_range&)
        {
        }
    }

    throw std::out_of_range ("no part with the component ID \"" + id.toStdString() + "\"");
}
} // namespace testsupport
