// Which listed ports are the amplifier's, and which could be: Windows marks a second device of
// one name with "2- " before it, JUCE with "-2" after it, and on ALSA two amplifiers carry the
// very same port name. Whichever of these names the updater is connected to, the other amplifier
// counts, unless both tell where they are plugged in.

#include "device/PortMatching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/** Ports whose system tells no locations. */
device::PortList unlocated (std::initializer_list<const char*> names)
{
    device::PortList list;

    for (const auto* name : names)
        list.push_back ({ name, {} });

    return list;
}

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
        const device::PortList list { { pairing.connected, {} }, { pairing.other, {} } };
        const device::PortList reversed { list[1], list[0] };
        EXPECT_EQ (device::countCandidatePorts (list, pairing.connected, {}), pairing.carrying);
        EXPECT_EQ (device::countCandidatePorts (reversed, pairing.connected, {}), pairing.carrying) << "listed in the other order";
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

TEST (PortNames, APortIsFoundAgainByItsNameAndItsPlaceAmongPortsOfTheSameName)
{
    const auto found = unlocated ({ "Orvik GO", "Other", "Orvik GO", "Orvik GO 2" });
    const auto first = device::portNameAt (found, 0);
    const auto second = device::portNameAt (found, 2);
    EXPECT_EQ (first.name, "Orvik GO");
    EXPECT_EQ (first.occurrence, 0);
    EXPECT_EQ (second.occurrence, 1);
    EXPECT_TRUE (device::portNameAt (found, 4).name.empty());

    const struct
    {
        const char* what;
        device::PortList now;
        device::PortName port;
        int expected;
    } cases[] = {
        { "unchanged", found, second, 2 },
        { "another device came first", unlocated ({ "New", "Orvik GO", "Other", "Orvik GO", "Orvik GO 2" }), second, 3 },
        { "gone, another device in its place", unlocated ({ "Orvik GO 2", "Other" }), first, -1 },
        { "one of two equal names gone", unlocated ({ "Orvik GO", "Other" }), second, -1 },
        { "a name is never matched by a prefix", unlocated ({ "Orvik GO 2" }), first, -1 },
        { "an empty name names no port", unlocated ({ "" }), device::PortName {}, -1 },
    };

    for (const auto& each : cases)
    {
        EXPECT_EQ (device::findPort (each.now, each.port), each.expected) << each.what;
        EXPECT_EQ (device::locatePort (each.now, each.port, {}), each.expected) << each.what << ", no location known";
    }
}

// Where the system tells where each port's device is plugged in, the amplifier is the one at its
// own location, whatever its name's mark says now and wherever it is listed; another amplifier of
// its model elsewhere is no reason to refuse, one whose location is unknown is.
TEST (PortNames, WhereLocationsAreKnownTheAmplifierIsTheOneAtItsOwnSocket)
{
    const std::string here = "usb1/1-1", there = "usb2/2-1";
    const device::PortName connected { "Orvik GO MIDI 1", 0 };

    const struct
    {
        const char* what;
        device::PortList now;
        int candidates;
        int position; ///< where the amplifier is opened; -1: not
    } cases[] = {
        { "alone", { { "Orvik GO MIDI 1", here } }, 1, 0 },
        { "another of the model listed first, elsewhere", { { "Orvik GO MIDI 1", there }, { "Orvik GO MIDI 1", here } }, 1, 1 },
        { "back in update mode, Windows' mark on its name", { { "Orvik GO", there }, { "2- Orvik GO MIDI 1", here } }, 1, 1 },
        { "away, the other still there", { { "Orvik GO MIDI 1", there } }, 0, -1 },
        { "away, the other at its old position", { { "Midi Through", "" }, { "Orvik GO MIDI 1", there } }, 0, -1 },
        { "beside a port of the model that tells no location", { { "Orvik GO MIDI 1", "" }, { "Orvik GO MIDI 1", here } }, 2, 1 },
        { "away, a port of the model that tells no location", { { "Orvik GO MIDI 1", "" } }, 1, -1 },
        { "two of the model at its socket", { { "Orvik GO MIDI 1", here }, { "Orvik GO MIDI 1", here } }, 2, -1 },
        { "another model at its socket", { { "Orvik MINI MIDI 1", here } }, 0, -1 },
    };

    for (const auto& each : cases)
    {
        EXPECT_EQ (device::countCandidatePorts (each.now, connected.name, here), each.candidates) << each.what;
        EXPECT_EQ (device::locatePort (each.now, connected, here), each.position) << each.what;
    }

    // Without a location of its own, every port of the model could be it.
    EXPECT_EQ (device::countCandidatePorts ({ { "Orvik GO MIDI 1", there }, { "Orvik GO MIDI 1", here } }, connected.name, {}), 2);
}

TEST (PortNames, APairOfPortsHasALocationOnlyWhenBothTellTheSameOne)
{
    EXPECT_EQ (device::locationOfPair ({ "in", "usb1/1-1" }, { "out", "usb1/1-1" }), "usb1/1-1");
    EXPECT_EQ (device::locationOfPair ({ "in", "usb1/1-1" }, { "out", "usb2/2-1" }), "");
    EXPECT_EQ (device::locationOfPair ({ "in", "usb1/1-1" }, { "out", "" }), "");
    EXPECT_EQ (device::locationOfPair ({ "in", "" }, { "out", "" }), "");
}
