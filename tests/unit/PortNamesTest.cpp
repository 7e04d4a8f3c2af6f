// Which listed ports belong to one model: Windows marks a second device of one name with "2- "
// before it, JUCE with "-2" after it, and on ALSA two amplifiers carry the very same port name.
// Whichever of these names the updater is connected to, the other amplifier counts.

#include "device/MidiPortBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Pairing
{
    std::string connected;
    std::string other;
    int carrying; ///< ports carrying the connected one's model name, itself included
};
} // namespace

TEST (PortNames, EveryMarkOfASecondDeviceOfTheModelCountsWhicheverTheUpdaterIsConnectedTo)
{
    const std::string plain = "Orvik GO", juceNumbered = "Orvik GO-2", windowsNumbered = "2- Orvik GO";
    std::vector<Pairing> pairings;

    for (const auto& connected : { plain, juceNumbered, windowsNumbered })
    {
        for (const auto& other : std::vector<std::string> { plain, juceNumbered, "Orvik GO-3", windowsNumbered, "12- Orvik GO" })
            if (other != connected)
                pairings.push_back ({ connected, other, 2 });

        // Other models, and names that only look alike.
        for (const char* other : { "Orvik GO 2", "Orvik MINI", "Orvik GO-", "Orvik GO-2a", "- Orvik GO", "2-Orvik GO", "Midi Through Port-0" })
            pairings.push_back ({ connected, other, 1 });
    }

    // On ALSA: the driver's port name, twice; Wine's device name of it.
    pairings.push_back ({ "Orvik GO MIDI 1", "Orvik GO MIDI 1", 2 });
    pairings.push_back ({ "Orvik GO - Orvik GO MIDI 1", "Orvik GO - Orvik GO MIDI 1", 2 });
    pairings.push_back ({ "Orvik GO MIDI 1", "f_midi", 1 });

    for (const auto& pairing : pairings)
    {
        SCOPED_TRACE ("connected to \"" + pairing.connected + "\" beside \"" + pairing.other + "\"");
        EXPECT_EQ (device::countPortsCarrying ({ juce::String (pairing.connected), juce::String (pairing.other) }, pairing.connected),
                   pairing.carrying);
        EXPECT_EQ (device::countPortsCarrying ({ juce::String (pairing.other), juce::String (pairing.connected) }, pairing.connected),
                   pairing.carrying)
            << "listed in the other order";
    }
}

TEST (PortNames, TheModelNameDropsOnlyTheMarks)
{
    const struct
    {
        const char* portName;
        const char* modelName;
    } cases[] = {
        { "Orvik GO", "Orvik GO" },          { "Orvik GO-2", "Orvik GO" },     { "2- Orvik GO", "Orvik GO" },
        { "10- Orvik GO-3", "Orvik GO" },    { "Orvik GO MIDI 1", "Orvik GO MIDI 1" },
        { "Orvik GO-", "Orvik GO-" },        { "-2", "-2" },                   { "2- ", "" },
        { "Midi Through Port-0", "Midi Through Port" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (device::modelPortName (c.portName), c.modelName) << c.portName;
}
