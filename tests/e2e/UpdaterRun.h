#pragma once

#include "support/TestProcess.h"

#include <string>
#include <vector>

namespace e2e
{
/** Runs the real updater with ORVIK_VIRTUAL_MIDI pointing at folder; returns its output. */
struct UpdaterRun
{
    std::string output;
    int exitStatus = -1;
    bool finished = false;
};

#ifdef ORVIK_UPDATER_PATH
inline UpdaterRun runUpdater (const std::string& folder, const std::vector<std::string>& options,
                              int timeoutMs = 120000, const std::string& workingDirectory = {})
{
    std::vector<std::string> arguments { ORVIK_UPDATER_PATH };
    arguments.insert (arguments.end(), options.begin(), options.end());

    static int runNumber = 0;
    const auto outputFile = folder + "/updater-" + std::to_string (++runNumber) + ".log";

    testsupport::ChildProcess updater (arguments, { "ORVIK_VIRTUAL_MIDI=" + folder }, outputFile, workingDirectory);

    UpdaterRun run;
    run.finished = updater.wait (timeoutMs);
    run.exitStatus = updater.exitStatus;
    run.output = testsupport::readFile (outputFile);
    return run;
}
#endif

/** True when the lines appear in text in this order (other lines may stand between them). */
inline bool containsLinesInOrder (const std::string& text, const std::vector<std::string>& lines)
{
    size_t position = 0;

    for (const auto& line : lines)
    {
        const auto found = text.find (line + "\n", position);

        if (found == std::string::npos || (found > 0 && text[found - 1] != '\n'))
            return false;

        position = found + line.size() + 1;
    }

    return true;
}
} // namespace e2e
