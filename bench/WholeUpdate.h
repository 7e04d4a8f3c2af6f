#pragma once

#include <string>
#include <vector>

namespace bench
{
/** One run of the real updater binary against a fresh virtual amplifier: `--version`, then a
    full `--path` update. Seconds of wall time. */
struct WholeUpdateSample
{
    double whole = 0;     ///< the `--path` process, from its start to its end
    double chunks = 0;    ///< the amplifier's first WriteFlash received to its last acknowledgement sent
    double away = 0;      ///< the amplifier's ports withdrawn after "SetFwStatus" 0, until they are back
    double version = 0;   ///< the `--version` process, from its start to its end

    /** What the updater spends beyond the chunks and the amplifier's absence. */
    double overhead() const noexcept { return whole - chunks - away; }
};

struct WholeUpdateSetup
{
    std::string updaterPath, emulatorPath;
    std::string portsFolder;   // the folder ORVIK_VIRTUAL_MIDI names (inherited by the updater)
    std::string imagePath;     // the image file the update writes
    int chunks = 0;            // how many chunks the image makes
};

/** Runs `runs` times, each against its own virtual amplifier (default status and re-enumeration,
    with its trace, whose lines are timed as they are read). Empty when a run failed. */
std::vector<WholeUpdateSample> runWholeUpdates (const WholeUpdateSetup& setup, int runs);
} // namespace bench
