#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** One information row of the connected screen: a bold name ("name") above its value
    ("value"), with a faint separator underneath. */
class DeviceInfoRow : public juce::Component
{
public:
    /** @param name the row's fixed name, e.g. "Serial Number". */
    explicit DeviceInfoRow (const juce::String& name);

    /** Sets the value text without notification. */
    void setValue (const juce::String& value);

    /** The value text as last set. */
    juce::String getValue() const;

    /** The row's fixed name. */
    juce::String shownName() const { return nameLabel.getText(); }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::Label nameLabel;
    juce::Label valueLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceInfoRow)
};
} // namespace ui
