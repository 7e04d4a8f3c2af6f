#pragma once

#include "e2e/WindowDriver.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The real window with the virtual amplifier plugged in, as the update and close tests drive
// it. The window runs with ORVIK_TRACE_SCREENS=1, so its screens (and the close dialog's
// answers) are lines of its output, and with exclusive virtual inputs, which open only once at
// a time as on Windows.

namespace windowtest
{
constexpr const char* setFwStatus1 = "RX F0 53 65 74 46 77 53 74 61 74 75 73 01 F7";
constexpr const char* mcuDueLine = "Screen: Connected | OG26A0000001 | 1.12.0.0 -> 1.13.0.189 | 1.07";

// Centre of the connected screen's "Update Firmware" button in window coordinates: x 40..335,
// y 518..558 (checked by the unit tests).
constexpr int updateButtonX = 187;
constexpr int updateButtonY = 538;

class AmplifierWindowTest : public WindowTest
{
protected:
    /** Starts the virtual amplifier with options and waits until it is plugged in. */
    void plugAmplifier (std::vector<std::string> amplifierOptions)
    {
        amplifier = std::make_unique<testsupport::VirtualAmplifier> (ORVIK_EMULATOR_PATH, ports.path, std::move (amplifierOptions));
        ASSERT_TRUE (amplifier->waitUntilPlugged());
    }

    /** Starts the window, which finds the amplifier by itself. It runs in the build folder,
        where the build put "ble_firmware.fw" (version 1.07), and keeps its run log and update
        history in logFolder(). */
    void openWindow()
    {
        updater = std::make_unique<testsupport::ChildProcess> (
            std::vector<std::string> { ORVIK_UPDATER_PATH },
            std::vector<std::string> { "ORVIK_VIRTUAL_MIDI=" + ports.path, "ORVIK_VIRTUAL_MIDI_EXCLUSIVE=1", "ORVIK_TRACE_SCREENS=1",
                                       "ORVIK_LOG_FOLDER=" + logFolder() },
            ports / "updater.log",
            ORVIK_BINARY_DIR);
        ASSERT_TRUE (testsupport::waitUntil ([this] { return ! (window = findWindow()).empty(); }, 15000)) << "no window appeared";
    }

    /** The window's own folder of run logs and update history. */
    std::string logFolder() const { return ports / "logs"; }

    /** True when a line of the window's output starts with prefix. */
    bool hasLine (const std::string& prefix) const
    {
        const auto output = updater->output();
        const auto found = output.find (prefix);
        return found != std::string::npos && (found == 0 || output[found - 1] == '\n');
    }

    /** Waits for a line of the window's output that starts with prefix. */
    bool waitForLine (const std::string& prefix, int timeoutMs)
    {
        return testsupport::waitUntil ([&] { return hasLine (prefix); }, timeoutMs);
    }

    std::string log() const { return updater->output() + "\n--- amplifier ---\n" + amplifier->trace(); }

    std::unique_ptr<testsupport::VirtualAmplifier> amplifier;
    std::string window;
};
} // namespace windowtest
