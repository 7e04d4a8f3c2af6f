// Following an amplifier through its re-enumeration by where it is plugged in: beside a second
// amplifier of its model, only the ports at its own USB location are ever opened, and where a
// location is unknown the two cannot be told apart. The port lists change on a script, one step
// for each look the re-open takes.

#include "device/MidiAmplifierDevice.h"
#include "update/AmplifierReopen.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace
{
/** One amplifier's pair of ports as a system lists them; tag says whose they are. */
struct ScriptedPort
{
    std::string name;
    std::string usbLocation;
    std::string tag;
};

/** A port backend whose lists follow a script, one step per look the re-open takes. It records
    whose ports were opened. */
class ScriptedPorts final : public device::MidiPortBackend
{
public:
    explicit ScriptedPorts (std::vector<std::vector<ScriptedPort>> stepsToShow) : steps (std::move (stepsToShow)) {}

    void nextStep()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        step = std::min (step + 1, steps.size() - 1);
    }

    std::vector<std::string> opened() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return openedTags;
    }

    juce::StringArray getInputNames() override { return namesNow(); }
    juce::StringArray getOutputNames() override { return namesNow(); }
    device::PortList listInputs() override { return listNow(); }
    device::PortList listOutputs() override { return listNow(); }

    std::unique_ptr<device::MidiInputPort> openInput (int index, device::MidiPortCallback*) override
    {
        struct Input final : device::MidiInputPort
        {
            void start() override {}
            void stop() override {}
        };

        return record (index, "input") ? std::make_unique<Input>() : nullptr;
    }

    std::unique_ptr<device::MidiOutputPort> openOutput (int index) override
    {
        struct Output final : device::MidiOutputPort
        {
            bool sendMessageNow (const uint8_t*, int) override { return true; }
        };

        return record (index, "output") ? std::make_unique<Output>() : nullptr;
    }

private:
    std::vector<ScriptedPort> now() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return steps[step];
    }

    juce::StringArray namesNow() const
    {
        juce::StringArray names;

        for (const auto& port : now())
            names.add (port.name);

        return names;
    }

    device::PortList listNow() const
    {
        device::PortList list;

        for (const auto& port : now())
            list.push_back ({ port.name, port.usbLocation });

        return list;
    }

    bool record (int index, const char* direction)
    {
        const auto listed = now();

        if (index < 0 || index >= static_cast<int> (listed.size()))
            return false;

        const std::lock_guard<std::mutex> lock (mutex);
        openedTags.push_back (listed[static_cast<size_t> (index)].tag + " " + direction);
        return true;
    }

    mutable std::mutex mutex;
    const std::vector<std::vector<ScriptedPort>> steps;
    size_t step = 0;
    std::vector<std::string> openedTags;
};

struct Timeline
{
    const char* what;
    std::string switchedLocation; ///< where the switched amplifier was found; empty: the system did not tell
    std::vector<std::vector<ScriptedPort>> steps;
    update::ReopenOutcome outcome;
    std::vector<std::string> opened; ///< whose ports the re-open opened
};
} // namespace

TEST (FollowByLocation, OnlyTheSwitchedAmplifiersPortsAreOpenedAgainAndOnlyWhereLocationsTellThemApart)
{
    const std::string here = "usb1/1-1", there = "usb2/2-1";
    const ScriptedPort switched { "Orvik GO MIDI 1", here, "switched" }, other { "Orvik GO MIDI 1", there, "other" };
    const ScriptedPort switchedOnWindows { "2- Orvik GO MIDI 1", here, "switched" };
    const ScriptedPort virtualPort { "Orvik GO MIDI 1", "", "virtual" };
    const ScriptedPort unlocatedSwitched { "Orvik GO MIDI 1", "", "switched" }, unlocatedOther { "Orvik GO MIDI 1", "", "other" };
    const std::vector<std::string> reopenedSwitched { "switched input", "switched output" };

    const Timeline timelines[] = {
        { "away while the other stays, back listed after it", here,
          { { switched, other }, { other }, { other }, { other, switched } },
          update::ReopenOutcome::reopened, reopenedSwitched },
        { "another plugged in while it is away", here,
          { { switched }, {}, { other }, { other, switched } },
          update::ReopenOutcome::reopened, reopenedSwitched },
        { "back under another mark on its name, the other listed first", here,
          { { other, switched }, { other }, { other, switchedOnWindows } },
          update::ReopenOutcome::reopened, reopenedSwitched },
        { "never back, the other there all along", here,
          { { switched, other }, { other } },
          update::ReopenOutcome::notBack, {} },
        { "back beside a port of its model that tells no location", here,
          { { switched }, {}, { virtualPort, switched } },
          update::ReopenOutcome::cannotTellApart, {} },
        { "no location known, both listed again", "",
          { { unlocatedSwitched }, {}, { unlocatedOther, unlocatedSwitched } },
          update::ReopenOutcome::cannotTellApart, {} },
        // Without locations the first one listed again is taken for it: only the serial number
        // the update asks next can tell (see the update session's checks after a switch).
        { "no location known, the other plugged in while it is away", "",
          { { unlocatedSwitched }, {}, { unlocatedOther }, { unlocatedOther, unlocatedSwitched } },
          update::ReopenOutcome::reopened, { "other input", "other output" } },
    };

    for (const auto& timeline : timelines)
    {
        SCOPED_TRACE (timeline.what);
        const auto ports = std::make_shared<ScriptedPorts> (timeline.steps);

        device::FoundDevice found;
        found.input = found.output = { "Orvik GO MIDI 1", timeline.steps.front().front().tag == "switched" ? 0 : 1 };
        found.usbLocation = timeline.switchedLocation;
        device::MidiAmplifierDevice amplifier (found, ports);

        int64_t clockMs = 0;
        session::Pacing waiting;
        waiting.clock = [&clockMs] { return clockMs; };
        waiting.sleep = [&] (int milliseconds)
        {
            clockMs += milliseconds;
            ports->nextStep();
        };

        update::ReopenTiming timing;
        timing.pollMs = 100;
        timing.dropGraceMs = 1000;
        timing.boundMs = 3000;

        EXPECT_EQ (update::reopenAfterModeSwitch (amplifier, waiting, timing), timeline.outcome);
        EXPECT_EQ (ports->opened(), timeline.opened);
    }
}
