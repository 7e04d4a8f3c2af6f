// The device manager's 2-second monitoring on the system's MIDI: the amplifier's sequencer
// client coming, going and coming back (as a new client) is reported once each, and an idle
// poll sends nothing.

#include "device/DeviceManager.h"
#include "device/SystemMidiPorts.h"
#include "session/Bootloader.h"
#include "alsa/SequencerTest.h"
#include "support/DeviceChanges.h"
#include "support/MessageLoop.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace
{
using testsupport::runMessageLoopUntil;

class SequencerMonitoring : public alsatest::SequencerTest
{
protected:
    void SetUp() override
    {
        alsatest::SequencerTest::SetUp();

        if (! sequencerPresent())
            return;

        // A manager of the test's own over the system's MIDI.
        devices = std::make_unique<device::DeviceManager> (std::make_shared<device::SystemMidiPorts>());
        devices->setProbeWaitMs (300);
    }

    void TearDown() override
    {
        if (devices == nullptr)
            return;

        devices->stopMonitoring();
        devices->setDevicesChangedCallback (nullptr);
        devices->disconnect();
        devices.reset();
    }

    juce::ScopedJuceInitialiser_GUI juce; // this thread is the message thread
    testsupport::TemporaryFolder folder;
    std::unique_ptr<device::DeviceManager> devices;
};
} // namespace

TEST_F (SequencerMonitoring, ReportsTheAmplifierComingGoingAndComingBackAsANewClient)
{
    auto& manager = *devices;
    const testsupport::DeviceChangeRecorder recorder (manager);
    const auto& changes = recorder.changes;
    const auto& devicesAtLastChange = recorder.devicesAtLastChange;
    manager.startMonitoring();

    const auto log = folder / "emulator.log";
    testsupport::ChildProcess amplifier ({ ORVIK_EMULATOR_PATH, "--alsa", "--dir", folder.path, "--trace" }, {}, log);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return changes == 1; }, 8000)) << testsupport::readFile (log);
    EXPECT_EQ (devicesAtLastChange, 1u);

    // While the port list stays the same, nothing more is reported or sent.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (4500);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (testsupport::countOf (testsupport::readFile (log), "RX F0 01 00 00 02 12 F7"), 1) << testsupport::readFile (log);

    amplifier.signal (SIGUSR1); // unplug: the client closes
    ASSERT_TRUE (runMessageLoopUntil ([&] { return changes == 2; }, 8000));
    EXPECT_EQ (devicesAtLastChange, 0u);

    amplifier.signal (SIGUSR2); // plug: a new client
    ASSERT_TRUE (runMessageLoopUntil ([&] { return changes == 3; }, 8000)) << testsupport::readFile (log);
    EXPECT_EQ (devicesAtLastChange, 1u);

    const auto trace = testsupport::readFile (log);
    const auto first = trace.find ("alsa client ");
    const auto second = trace.find ("alsa client ", first + 1);
    ASSERT_NE (second, std::string::npos) << trace;
    EXPECT_NE (trace.substr (first, trace.find (' ', first + 12) - first), trace.substr (second, trace.find (' ', second + 12) - second)) << trace;

    // And the amplifier that came back can be connected and answers.
    auto* device = manager.connect (manager.getDevices().front());
    ASSERT_NE (device, nullptr);
    const auto status = session::Bootloader (device).readStatus();
    ASSERT_TRUE (status) << status.result().context;
    EXPECT_EQ (*status, 1);
}
