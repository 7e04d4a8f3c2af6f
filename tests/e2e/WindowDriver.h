#pragma once

#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

// Helpers for the window tests: find the updater's window on the test suite's X server
// (xvfb-run), click into it with xdotool, and take and read screenshots.

namespace windowtest
{
/** The middle of a message screen's red action button ("OK. Go Next", "Update Anyway", "Done"). */
constexpr int actionButtonX = 62 + 251 / 2;
constexpr int actionButtonY = 400 + 40 / 2;

constexpr const char* windowName = "Orvik GO Firmware Updater";

inline std::string runCommand (const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*) (FILE*)> pipe (::popen (command.c_str(), "r"), ::pclose);

    if (pipe == nullptr)
        return output;

    std::array<char, 256> buffer {};

    while (std::fgets (buffer.data(), static_cast<int> (buffer.size()), pipe.get()) != nullptr)
        output += buffer.data();

    return output;
}

/** The updater's window once it is mapped. JUCE may replace the native window while it sets the
    window up, so an id seen early can vanish; only a viewable window counts. */
inline std::string findWindow()
{
    std::istringstream ids (runCommand (std::string ("xdotool search --name '") + windowName + "' 2>/dev/null"));

    for (std::string id; std::getline (ids, id);)
        if (runCommand ("xwininfo -id " + id + " 2>/dev/null").find ("IsViewable") != std::string::npos)
            return id;

    return {};
}

/** A real mouse click at (x, y) of the window. */
inline void clickAt (const std::string& window, int x, int y)
{
    runCommand ("xdotool mousemove --window " + window + " " + std::to_string (x) + " " + std::to_string (y) + " click 1");
}

struct Colour
{
    int red = -1, green = -1, blue = -1;
};

/** Saves a screenshot of the window as <build>/screenshots/<name>.png and returns the path. */
inline std::string screenshot (const std::string& window, const std::string& name)
{
    const std::string folder = std::string (ORVIK_BINARY_DIR) + "/screenshots";
    runCommand ("mkdir -p '" + folder + "'");
    const auto path = folder + "/" + name + ".png";
    runCommand ("timeout 10 import -window " + window + " '" + path + "' 2>/dev/null");
    return path;
}

inline Colour pixelAt (const std::string& picture, int x, int y)
{
    const auto text = runCommand ("convert '" + picture + "' -format '%[pixel:p{" + std::to_string (x) + "," + std::to_string (y)
                                  + "}]' info: 2>/dev/null");
    // ImageMagick answers e.g. "srgb(12,34,56)" or "srgba(12,34,56,1)".
    Colour colour;
    const auto open = text.find ('(');

    if (open != std::string::npos
        && std::sscanf (text.c_str() + open + 1, "%d,%d,%d", &colour.red, &colour.green, &colour.blue) != 3)
        colour = {};

    return colour;
}

inline bool near (const Colour& colour, int red, int green, int blue, int tolerance = 6)
{
    return std::abs (colour.red - red) <= tolerance && std::abs (colour.green - green) <= tolerance
           && std::abs (colour.blue - blue) <= tolerance;
}
/** What every window test shares: a display with no other updater window on it (the tests find
    the window by its title), a folder for the virtual ports and logs, and the updater, stopped
    at the end. */
class WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run the tests under xvfb-run -a)";

        ASSERT_TRUE (findWindow().empty()) << "another updater window is open on this display";
    }

    void TearDown() override
    {
        if (updater != nullptr && updater->running())
            updater->signal (SIGTERM);
    }

    testsupport::TemporaryFolder ports;
    std::unique_ptr<testsupport::ChildProcess> updater;
};

} // namespace windowtest
