#pragma once

#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
/** Runs the real updater with environment added to its own; its output goes to a file in folder. */
inline UpdaterRun runUpdaterWith (const std::vector<std::string>& environment, const std::string& folder,
                                  const std::vector<std::string>& options, int timeoutMs, const std::string& workingDirectory = {})
{
    std::vector<std::string> arguments { ORVIK_UPDATER_PATH };
    arguments.insert (arguments.end(), options.begin(), options.end());

    static int runNumber = 0;
    const auto outputFile = folder + "/updater-" + std::to_string (++runNumber) + ".log";

    testsupport::ChildProcess updater (arguments, environment, outputFile, workingDirectory);

    UpdaterRun run;
    run.finished = updater.wait (timeoutMs);
    run.exitStatus = updater.exitStatus;
    run.output = testsupport::readFile (outputFile);
    return run;
}

inline UpdaterRun runUpdater (const std::string& folder, const std::vector<std::string>& options,
                              int timeoutMs = 120000, const std::string& workingDirectory = {})
{
    return runUpdaterWith ({ "ORVIK_VIRTUAL_MIDI=" + folder }, folder, options, timeoutMs, workingDirectory);
}
#endif

#ifdef ORVIK_BINARY_DIR
inline std::string imageToolPath()
{
    return std::string (ORVIK_BINARY_DIR) + "/bin/orvik-image-tool";
}

/** The MCU image the build embeds in the updater. */
inline std::string embeddedImagePath()
{
    return std::string (ORVIK_BINARY_DIR) + "/resources/firmware/orvik_go_mcu_firmware.bin";
}

/** Writes a test image (version 1.13.0.189) of size bytes with the image tool; returns its path. */
inline std::string writeTestImage (const testsupport::TemporaryFolder& folder, int size, const std::string& name = "image.bin")
{
    const auto path = folder / name;
    const auto command = imageToolPath() + " --write '" + path + "' --size " + std::to_string (size) + " --version 1.13.0.189 >/dev/null";
    EXPECT_EQ (std::system (command.c_str()), 0);
    return path;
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
