#include "WholeUpdate.h"

#include "protocol/Definitions.h"
#include "support/TestProcess.h"

#include <cstdio>
#include <optional>

namespace bench
{
namespace
{
using testsupport::ChildProcess;
using Clock = std::chrono::steady_clock;

constexpr const char* portName = "Orvik GO";
constexpr int versionTimeoutMs = 60000;
constexpr int updateTimeoutMs = 300000;

double secondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double> (to - from).count();
}

/** How the virtual amplifier's trace shows a message that starts with F0 and name. */
std::string traceLineStart (const char* direction, const char* name)
{
    // For example, direction "RX" and name "Wr" give "RX F0 57 72".
    std::string start = std::string (direction) + " F0";

    for (const char* c = name; *c != 0; ++c)
    {
        // Room for a space, two hex digits and the terminator. The cast to unsigned char keeps a
        // byte of 0x80 or more from being sign-extended into more digits.
        char hex[4];
        std::snprintf (hex, sizeof (hex), " %02X", static_cast<unsigned char> (*c));
        start += hex;
    }

    return start;
}

/** The times of the virtual amplifier's trace lines that frame an update. */
struct AmplifierTrace
{
    // The first write is kept and the last acknowledgement overwritten, so together they span the
    // whole transfer. They stay empty until their line is seen.
    std::optional<Clock::time_point> firstWrite, lastAcknowledgement, unplugged, back;
    int acknowledgements = 0;

    void take (const std::string& line, Clock::time_point at)
    {
        static const auto writeFlash = traceLineStart ("RX", protocol::names::writeFlash);
        static const auto retWriteFlash = traceLineStart ("TX", protocol::names::retWriteFlash);

        if (line.compare (0, writeFlash.size(), writeFlash) == 0)
        {
            if (! firstWrite)
                firstWrite = at;
        }
        else if (line.compare (0, retWriteFlash.size(), retWriteFlash) == 0)
        {
            lastAcknowledgement = at;
            ++acknowledgements;
        }
        else if (line == "unplugged" && ! unplugged)
        {
            unplugged = at;
        }
        else if (line == "plugged" && unplugged && ! back)
        {
            // Counts only after an "unplugged" line, so a "plugged" line from before the update is
            // not taken for the return.
            back = at;
        }
    }
};

/** Runs the updater with one option to its end; the wall time in seconds, or a negative value
    when it did not end in time or printed no line starting with expectedLine. */
double timeUpdater (const WholeUpdateSetup& setup, const std::vector<std::string>& options, const std::string& expectedLine, int timeoutMs)
{
    auto arguments = options;
    arguments.insert (arguments.begin(), setup.updaterPath);
    bool expectedSeen = false;

    const auto start = Clock::now();
    ChildProcess updater (arguments, [&] (const std::string& line, Clock::time_point)
    {
        expectedSeen = expectedSeen || line.compare (0, expectedLine.size(), expectedLine) == 0;
    });

    if (! updater.running() || ! updater.wait (timeoutMs))
        return -1;

    const auto elapsed = secondsBetween (start, Clock::now());
    return expectedSeen ? elapsed : -1;
}

std::optional<WholeUpdateSample> runOnce (const WholeUpdateSetup& setup, int run)
{
    AmplifierTrace trace;
    ChildProcess amplifier ({ setup.emulatorPath, "--dir", setup.portsFolder, "--trace" },
                            [&trace] (const std::string& line, Clock::time_point at) { trace.take (line, at); });

    if (! amplifier.running() || ! testsupport::waitUntil ([&setup] { return testsupport::portsOffered (setup.portsFolder, portName); }, 10000))
    {
        std::fprintf (stderr, "The virtual amplifier %s did not start.\n", setup.emulatorPath.c_str());
        return std::nullopt;
    }

    WholeUpdateSample sample;
    sample.version = timeUpdater (setup, { "--version" }, "MCU Firmware Version:", versionTimeoutMs);
    sample.whole = timeUpdater (setup, { "--path", setup.imagePath }, "Firmware upgraded!", updateTimeoutMs);

    // Stopping joins the trace's reader, so every line has been taken.
    amplifier.stop();

    if (sample.version < 0 || sample.whole < 0)
    {
        std::fprintf (stderr, "Run %d: the updater's %s did not succeed.\n", run, sample.version < 0 ? "--version" : "--path");
        return std::nullopt;
    }

    if (! trace.firstWrite || ! trace.unplugged || ! trace.back || trace.acknowledgements < setup.chunks)
    {
        std::fprintf (stderr, "Run %d: the amplifier's trace shows no full update (%d acknowledgements, %s re-enumeration).\n",
                      run, trace.acknowledgements, trace.back ? "a" : "no");
        return std::nullopt;
    }

    sample.chunks = secondsBetween (*trace.firstWrite, *trace.lastAcknowledgement);
    sample.away = secondsBetween (*trace.unplugged, *trace.back);
    return sample;
}
} // namespace

std::vector<WholeUpdateSample> runWholeUpdates (const WholeUpdateSetup& setup, int runs)
{
    std::vector<WholeUpdateSample> samples;

    for (int run = 1; run <= runs; ++run)
    {
        std::fprintf (stderr, "Whole update: run %d of %d (--version, then --path)...\n", run, runs);
        const auto sample = runOnce (setup, run);

        // One failed run discards the samples already taken, so the caller gets either all the
        // runs or none.
        if (! sample)
            return {};

        samples.push_back (*sample);
    }

    return samples;
}
} // namespace bench
