#include "e2e/AmplifierWindowTest.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

// The connected screen keeps monitoring the MIDI ports: another MIDI device coming or going makes
// it scan, and that scan must leave the connected amplifier's ports alone. The window's virtual
// inputs open only once at a time, as on Windows, where a second open of the amplifier's input
// would fail and the amplifier would drop out of the list.

namespace
{
using namespace windowtest;
using testsupport::countOf;
using testsupport::waitUntil;

constexpr const char* identifyProbe = "RX F0 01 00 00 02 12 F7";
constexpr const char* amplifierScanned = "Found MIDI IN device:Orvik GO";

class WindowMonitoringEndToEndTest : public AmplifierWindowTest
{
};
} // namespace

TEST_F (WindowMonitoringEndToEndTest, AnotherMidiDeviceComingAndGoingLeavesTheConnectedScreenAndTheAmplifierAlone)
{
    plugAmplifier ({});
    ASSERT_NO_FATAL_FAILURE (openWindow());
    ASSERT_TRUE (waitForLine ("Screen: Connected | ", 25000)) << log();
    const auto connectedAt = updater->output().find ("Screen: Connected | ");
    const auto scansBefore = countOf (updater->output(), amplifierScanned);
    // Found by the monitoring scan, then by the connecting one: probed twice before it was connected.
    const auto probesBefore = countOf (amplifier->trace(), identifyProbe);

    {
        testsupport::VirtualAmplifier keyboard (ORVIK_EMULATOR_PATH, ports.path, {}, "Studio Keyboard");
        ASSERT_TRUE (keyboard.waitUntilPlugged());
        ASSERT_TRUE (waitForLine ("Found MIDI IN device:Studio Keyboard", 10000)) << log();
    }

    // Unplugged again: only a screen that still watches scans once more.
    ASSERT_TRUE (waitUntil ([&] { return countOf (updater->output(), amplifierScanned) >= scansBefore + 2; }, 10000)) << log();

    const auto afterConnected = updater->output().substr (connectedAt);
    EXPECT_EQ (afterConnected.find ("Screen: Connecting"), std::string::npos) << log();
    EXPECT_EQ (afterConnected.find ("Toast: Can't detect"), std::string::npos) << log();
    EXPECT_EQ (countOf (amplifier->trace(), identifyProbe), probesBefore) << log();
    EXPECT_TRUE (updater->running());
}
