#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>
#include <string>

namespace testsupport
{
/** The first descendant of parent (depth first) whose component ID is id and whose type is Child.
    Throws, which fails the test, when there is no such descendant. */
template <typename Child = juce::Component>
Child& partWithId (const juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id)
            if (auto* found = dynamic_cast<Child*> (child))
                return *found;

        try
        {
            return partWithId<Child> (*child, id);
        }
        catch (const std::out_of_range&)
        {
        }
    }

    throw std::out_of_range ("no component with the component ID \"" + id.toStdString() + "\"");
}
} // namespace testsupport
