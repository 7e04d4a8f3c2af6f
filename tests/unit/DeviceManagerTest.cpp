// The device manager against the virtual amplifier: connecting, and monitoring for
// amplifiers being plugged in and out. The virtual inputs open only once at a time, as on
// Windows.

#include "app/DiscoveryLines.h"
#include "device/DeviceManager.h"
#include "device/Discovery.h"
#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"
#include "platform/LineSink.h"
#include "support/DeviceChanges.h"
#include "support/MessageLoop.h"
#include "support/TestProcess.h"
#include "update/AmplifierLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using testsupport::VirtualAmplifier;

namespace
{
using testsupport::runMessageLoopUntil;

/** The virtual port folder this test process uses by default. */
const std::string& portFolder()
{
    static testsupport::TemporaryFolder folder;
    return folder.path;
}

/** A port backend over the virtual ports of folder, made as the application makes its own:
    from the environment. */
std::shared_ptr<device::MidiPortBackend> portsOf (const std::string& folder)
{
    ::setenv ("ORVIK_VIRTUAL_MIDI", folder.c_str(), 1);
    ::setenv ("ORVIK_VIRTUAL_MIDI_EXCLUSIVE", "1", 1);
    return device::makeMidiPortBackendFromEnvironment();
}

/** A manager of the test's own over folder's ports, which says what it scans in the console's
    lines. One probe per matching output; the tests do not need the amplifier's full second. */
std::unique_ptr<device::DeviceManager> managerOver (const std::string& folder)
{
    static app::DiscoveryLines discoveryLines;
    auto made = std::make_unique<device::DeviceManager> (portsOf (folder), &discoveryLines);
    made->setProbeWaitMs (300);
    return made;
}

class DeviceManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        manager.stopMonitoring();
        manager.setDevicesChangedCallback (nullptr);
        manager.disconnect();
    }

    const std::unique_ptr<device::DeviceManager> ownManager = managerOver (portFolder());
    device::DeviceManager& manager = *ownManager;
};

constexpr const char* identifyProbe = "RX F0 01 00 00 02 12 F7";

/** Keeps the lines the device layer reports while it lives. */
class ReportedLines
{
public:
    ReportedLines()
    {
        platform::setLineSink ([this] (platform::LineStream, const std::string& line)
                               {
                                   const std::lock_guard<std::mutex> lock (mutex);
                                   lines.push_back (line);
                               });
    }

    ~ReportedLines() { platform::setLineSink ({}); }

    ReportedLines (const ReportedLines&) = delete;
    ReportedLines& operator= (const ReportedLines&) = delete;

    bool contains (const std::string& wanted) const
    {
        const std::lock_guard<std::mutex> lock (mutex);

        for (const auto& line : lines)
            if (line == wanted)
                return true;

        return false;
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};
} // namespace

TEST_F (DeviceManagerTest, ConnectsToAFoundAmplifierAndReplacesTheDeviceOnASecondConnect)
{
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    ASSERT_EQ (manager.scan(), 1);
    const auto devices = manager.getDevices();
    ASSERT_EQ (devices.size(), 1u);

    auto* first = manager.connect (devices.front());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (manager.currentDevice(), first);
    ASSERT_NE (first->deviceId(), nullptr);
    EXPECT_EQ (*first->deviceId(), devices.front());

    // A connected device can talk to the amplifier: a status request gets its answer.
    const uint8_t getStatus[] = { 0xF0, 'G', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 's', 0xF7 };
    ASSERT_TRUE (first->send (getStatus, sizeof (getStatus)));
    uint8_t reply[512];
    EXPECT_EQ (first->read (first->defaultSlot(), reply, sizeof (reply), 3000), 14);

    auto* second = manager.connect (devices.front());
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (manager.currentDevice(), second);

    manager.disconnect();
    EXPECT_EQ (manager.currentDevice(), nullptr);
    manager.disconnect(); // nothing to do
}

TEST_F (DeviceManagerTest, ADeviceHeldByAWorkerOutlivesADisconnectAndAReconnectOnTheMessageThread)
{
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    ASSERT_EQ (manager.scan(), 1);
    const auto id = manager.getDevices().front();
    ASSERT_NE (manager.connect (id), nullptr);

    // A worker keeps its own reference (as an update run does) and, meanwhile, keeps looking at
    // the manager's current device while this (the message) thread replaces and drops it.
    const auto held = manager.currentDeviceShared();
    ASSERT_NE (held, nullptr);
    std::atomic<bool> done { false };
    std::atomic<int> looks { 0 };

    std::thread worker ([&]
                        {
                            while (! done)
                            {
                                if (const auto current = manager.currentDeviceShared())
                                {
                                    EXPECT_EQ (*current->deviceId(), id);
                                }

                                uint8_t reply[512];
                                held->read (held->defaultSlot(), reply, sizeof (reply), 1);
                                ++looks;
                            }
                        });

    for (int round = 0; round < 3; ++round)
    {
        EXPECT_NE (manager.connect (id), nullptr);
        manager.disconnect();
    }

    runMessageLoopUntil ([&] { return looks > 10; }, 2000);
    done = true;
    worker.join();

    // The held device is still a whole object, closed with the manager letting go of it.
    EXPECT_EQ (manager.currentDeviceShared(), nullptr);
    EXPECT_EQ (held.use_count(), 1);
    EXPECT_EQ (*held->deviceId(), id);
    const uint8_t getStatus[] = { 0xF0, 'G', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 's', 0xF7 };
    EXPECT_FALSE (held->send (getStatus, sizeof (getStatus)));
}

TEST_F (DeviceManagerTest, ConnectingToAnIdentityNoDiscoveryFoundGivesNoDevice)
{
    device::DeviceId unknown;
    unknown.bytes = { 9, 9, 9, 9, 9, 0, 0, 0 };

    EXPECT_EQ (manager.connect (unknown), nullptr);
    EXPECT_EQ (manager.currentDevice(), nullptr);
}

TEST_F (DeviceManagerTest, ScanningWithNoPortsFindsNothingAndConnectsToNothing)
{
    EXPECT_EQ (manager.scan(), 0);
    EXPECT_TRUE (manager.getDevices().empty());

    int found = -1;
    EXPECT_EQ (manager.scanAndConnectFirst ([&found] (int count) { found = count; }), nullptr);
    EXPECT_EQ (found, 0);
    EXPECT_EQ (manager.currentDevice(), nullptr);
}

TEST_F (DeviceManagerTest, MonitoringReportsPluggingAndUnpluggingOnceEachAndProbesOnlyOnChange)
{
    const testsupport::DeviceChangeRecorder recorder (manager);
    const auto& changes = recorder.changes;
    const auto& devicesAtLastChange = recorder.devicesAtLastChange;
    manager.startMonitoring();

    // Nothing plugged: polls come and go without a report.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2500);
    EXPECT_EQ (changes, 0);

    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return changes == 1; }, 8000));
    EXPECT_EQ (devicesAtLastChange, 1u);

    // While the port list stays the same, nothing more is reported or sent.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (4500);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (testsupport::countOf (amplifier.trace(), "RX F0 01 00 00 02 12 F7"), 1) << amplifier.trace();

    amplifier.signal (SIGUSR1); // unplug
    ASSERT_TRUE (runMessageLoopUntil ([&] { return changes == 2; }, 8000));
    EXPECT_EQ (devicesAtLastChange, 0u);
    EXPECT_TRUE (manager.getDevices().empty());

    amplifier.stop();
}

//==============================================================================
// A reply that arrived before a close is no answer to anything asked after the next open.
TEST_F (DeviceManagerTest, EveryOpenStartsWithEmptyReplyQueues)
{
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    int found = 0;
    auto* device = manager.scanAndConnectFirst ([&found] (int count) { found = count; });
    ASSERT_EQ (found, 1);
    ASSERT_NE (device, nullptr);

    // The status reply is left unread. The amplifier answers in order, so once the device-name
    // answer has reached its own slot, the status reply is queued in the default slot.
    const uint8_t getStatus[] = { 0xF0, 'G', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 's', 0xF7 };
    ASSERT_TRUE (device->send (getStatus, sizeof (getStatus)));
    const auto marker = device->allocateSlot();
    ASSERT_TRUE (marker.has_value());
    uint8_t frame[16];
    const auto frameLength = protocol::buildCommandFrame (static_cast<uint8_t> (*marker), protocol::byteOf (protocol::FrameKind::request),
                                                          protocol::byteOf (protocol::FrameCommand::deviceName), nullptr, 0, frame);
    ASSERT_TRUE (device->send (frame, frameLength));
    uint8_t reply[512];
    ASSERT_TRUE (device->read (*marker, reply, sizeof (reply), 3000).has_value());

    device->close();
    ASSERT_TRUE (device->open());
    EXPECT_EQ (device->read (device->defaultSlot(), reply, sizeof (reply), 200), std::nullopt)
        << "a status reply from before the reopen was read after it";
}

// Ports carry the amplifier's name when they have it, or the mark Windows gives a second port
// of one name; another model's name does not count.
// An amplifier input that another program holds (inputs open once at a time, as on Windows) is
// not found, and the scan says an input was in use, so the window can say why.
TEST_F (DeviceManagerTest, AnAmplifierInputHeldElsewhereIsCountedAsInUse)
{
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    ASSERT_EQ (manager.scan(), 1);
    EXPECT_EQ (manager.inputsInUseAtLastScan(), 0);

    const auto otherProgram = managerOver (portFolder());
    ASSERT_NE (otherProgram->scanAndConnectFirst(), nullptr); // holds the amplifier's input

    EXPECT_EQ (manager.scan(), 0);
    EXPECT_EQ (manager.inputsInUseAtLastScan(), 1);

    otherProgram->disconnect();
    EXPECT_EQ (manager.scan(), 1);
    EXPECT_EQ (manager.inputsInUseAtLastScan(), 0);
}

TEST_F (DeviceManagerTest, TheDeviceCountsThePortsThatCarryItsNames)
{
    for (const auto& [otherName, carrying] : { std::pair<const char*, int> { "Orvik GO-2", 2 }, { "Orvik GO 2", 1 }, { "Orvik MINI", 1 } })
    {
        SCOPED_TRACE (otherName);
        VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
        VirtualAmplifier other (ORVIK_EMULATOR_PATH, portFolder(), {}, otherName);
        ASSERT_TRUE (amplifier.waitUntilPlugged());
        ASSERT_TRUE (other.waitUntilPlugged());
        ASSERT_EQ (manager.scan(), 2);

        const auto found = manager.getFoundDevices();
        const auto ours = std::find_if (found.begin(), found.end(), [] (const auto& each) { return each.input.name == "Orvik GO"; });
        ASSERT_NE (ours, found.end());
        auto* device = manager.connect (*ours);
        ASSERT_NE (device, nullptr);

        const auto listed = device->listPorts();
        EXPECT_EQ (listed.inputs, carrying);
        EXPECT_EQ (listed.outputs, carrying);
        EXPECT_EQ (listed.ambiguous(), carrying > 1);
        manager.disconnect();
    }
}

TEST_F (DeviceManagerTest, AnAmplifierIsReopenedByItsPortNamesNeverThroughThePositionAnotherDeviceNowHolds)
{
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
    VirtualAmplifier other (ORVIK_EMULATOR_PATH, portFolder(), {}, "Orvik GO 2");
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    ASSERT_TRUE (other.waitUntilPlugged());

    ASSERT_EQ (manager.scan(), 2);
    const auto found = manager.getFoundDevices();
    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0].input.name, "Orvik GO");
    EXPECT_EQ (found[1].output.name, "Orvik GO 2");

    auto* device = manager.connect (found[0]);
    ASSERT_NE (device, nullptr);
    device->close();

    // Unplugged: the other device now holds the first position in both lists.
    amplifier.signal (SIGUSR1);
    ASSERT_TRUE (amplifier.waitUntilUnplugged());
    EXPECT_FALSE (device->open()) << "the device in the amplifier's old place was opened";

    amplifier.signal (SIGUSR2);
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    ASSERT_TRUE (device->open());

    const uint8_t getStatus[] = { 0xF0, 'G', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 's', 0xF7 };
    ASSERT_TRUE (device->send (getStatus, sizeof (getStatus)));
    uint8_t reply[512];
    EXPECT_EQ (device->read (device->defaultSlot(), reply, sizeof (reply), 3000), 14);

    const auto asked = "RX F0 47 65 74 46 77 53 74 61 74 75 73 F7";
    EXPECT_NE (amplifier.trace().find (asked), std::string::npos);
    EXPECT_EQ (other.trace().find (asked), std::string::npos) << other.trace();
}

//==============================================================================
TEST_F (DeviceManagerTest, AProbeWaitsForItsAnswerOnlyUntilItComesAndForAnUnansweredOneUntilTheBound)
{
    const struct
    {
        const char* what;
        std::vector<std::string> options;
        int boundMs;
        int found;
        bool tookTheBound;
    } cases[] = {
        { "answered: ends with the answer", {}, 10000, 1, false },
        { "unanswered: waits the bound", { "--silent-probe" }, 400, 0, true },
    };

    for (const auto& each : cases)
    {
        VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder(), each.options);
        ASSERT_TRUE (amplifier.waitUntilPlugged()) << each.what;
        manager.setProbeWaitMs (each.boundMs);

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (manager.scan(), each.found) << each.what;
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();

        if (each.tookTheBound)
            EXPECT_GE (tookMs, each.boundMs) << each.what;
        else
            EXPECT_LT (tookMs, each.boundMs / 2) << each.what;

        amplifier.stop();
        ASSERT_TRUE (amplifier.waitUntilUnplugged()) << each.what;
    }
}

TEST_F (DeviceManagerTest, AScanWhileConnectedKeepsTheAmplifierFoundWithoutOpeningOrProbingItsPortsAgain)
{
    // As in the window: monitoring reports the amplifier, which is then connected and watched.
    const testsupport::DeviceChangeRecorder recorder (manager);
    manager.startMonitoring();
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.changes == 1; }, 8000));
    ASSERT_EQ (recorder.devicesAtLastChange, 1u);
    const auto before = manager.getFoundDevices().front();
    auto* connected = manager.connect (before); // no second scan: the amplifier hears one probe
    ASSERT_NE (connected, nullptr);

    // Another MIDI device plugged in changes the input list, so the next poll scans. A second
    // open of the amplifier's input would fail here, as on Windows, and drop it from the list.
    const ReportedLines lines;
    VirtualAmplifier keyboard (ORVIK_EMULATOR_PATH, portFolder(), {}, "Studio Keyboard");
    ASSERT_TRUE (keyboard.waitUntilPlugged());
    // The poll scans on this thread, so once its last line is seen the poll has ended.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lines.contains ("Found MIDI OUT device:Studio Keyboard"); }, 8000));

    EXPECT_EQ (recorder.changes, 1);
    EXPECT_TRUE (lines.contains ("This MIDI Out device is available"));
    const auto found = manager.getFoundDevices();
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found.front().id, before.id);
    EXPECT_EQ (found.front().input.name, before.input.name);
    EXPECT_EQ (found.front().output.name, before.output.name);
    EXPECT_EQ (found.front().outputPort, 0);

    // The amplifier heard one probe in all, and the connected device still talks to it.
    EXPECT_EQ (testsupport::countOf (amplifier.trace(), identifyProbe), 1) << amplifier.trace();
    EXPECT_EQ (manager.currentDevice(), connected);
    const uint8_t getStatus[] = { 0xF0, 'G', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 's', 0xF7 };
    ASSERT_TRUE (connected->send (getStatus, sizeof (getStatus)));
    uint8_t reply[512];
    EXPECT_EQ (connected->read (connected->defaultSlot(), reply, sizeof (reply), 3000), 14);

    // Once let go, the amplifier is probed again like any other.
    manager.stopMonitoring();
    manager.disconnect();
    ASSERT_EQ (manager.scan(), 1);
    EXPECT_EQ (testsupport::countOf (amplifier.trace(), identifyProbe), 2) << amplifier.trace();
}

TEST_F (DeviceManagerTest, AConnectedAmplifierWhosePortsAreGoneIsNoLongerFound)
{
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    ASSERT_NE (manager.scanAndConnectFirst(), nullptr);
    EXPECT_EQ (manager.getFoundDevices().size(), 1u);

    amplifier.signal (SIGUSR1); // unplug
    ASSERT_TRUE (amplifier.waitUntilUnplugged());

    EXPECT_EQ (manager.scan(), 0);
    EXPECT_TRUE (manager.getFoundDevices().empty());
}

//==============================================================================
// Each manager has its own discovery and its own ports: an amplifier in one folder is nobody
// else's, and a scan of one manager leaves what the other found alone.
TEST_F (DeviceManagerTest, TwoManagersOverSeparatePortFoldersSeeOnlyTheirOwnAmplifiers)
{
    testsupport::TemporaryFolder otherFolder;
    const auto other = managerOver (otherFolder.path);
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
    VirtualAmplifier otherAmplifier (ORVIK_EMULATOR_PATH, otherFolder.path, {}, "Orvik GO 2");
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    ASSERT_TRUE (otherAmplifier.waitUntilPlugged());

    ASSERT_EQ (other->scan(), 1);
    ASSERT_EQ (manager.scan(), 1);
    EXPECT_EQ (manager.getFoundDevices().front().input.name, "Orvik GO");
    EXPECT_EQ (other->getFoundDevices().front().input.name, "Orvik GO 2") << "the other manager's list changed with this scan";

    auto* ours = manager.scanAndConnectFirst();
    auto* theirs = other->scanAndConnectFirst();
    ASSERT_NE (ours, nullptr);
    ASSERT_NE (theirs, nullptr);
    EXPECT_NE (ours, theirs);

    // Each talks to its own amplifier only.
    const uint8_t getStatus[] = { 0xF0, 'G', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 's', 0xF7 };
    ASSERT_TRUE (theirs->send (getStatus, sizeof (getStatus)));
    uint8_t reply[512];
    EXPECT_EQ (theirs->read (theirs->defaultSlot(), reply, sizeof (reply), 3000), 14);
    const auto asked = "RX F0 47 65 74 46 77 53 74 61 74 75 73 F7";
    EXPECT_NE (otherAmplifier.trace().find (asked), std::string::npos);
    EXPECT_EQ (amplifier.trace().find (asked), std::string::npos) << amplifier.trace();

    manager.disconnect();
    EXPECT_EQ (other->currentDevice(), theirs) << "one manager's disconnect let go of the other's amplifier";
    other->disconnect();
}

// The owner may close the device while another thread sends (a run's worker, a farewell): a send
// then fails or goes out whole, and nothing uses a port that is being closed.
TEST_F (DeviceManagerTest, ClosingWhileAnotherThreadSendsNeverUsesAClosedPort)
{
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    ASSERT_NE (manager.scanAndConnectFirst(), nullptr);
    const auto device = manager.currentDeviceShared();

    std::atomic<bool> done { false };
    std::atomic<int> sent { 0 }, refused { 0 };
    std::thread sender ([&]
                        {
                            const uint8_t getStatus[] = { 0xF0, 'G', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 's', 0xF7 };

                            while (! done)
                                ++(device->send (getStatus, sizeof (getStatus)) ? sent : refused);
                        });

    for (int round = 0; round < 20; ++round)
    {
        device->close();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

        if (! device->open())
        {
            ADD_FAILURE() << "the device did not open again in round " << round;
            break;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    device->close();
    runMessageLoopUntil ([&] { return refused > 0; }, 2000);
    done = true;
    sender.join();

    EXPECT_GT (sent.load(), 0);
    EXPECT_GT (refused.load(), 0) << "no send met the closed device";
}

// The window's farewell "SetFwStatus" 1 goes only to the connection whose status was read and
// found safe: an amplifier connected since (swapped in, or the same one connected anew) has not
// been asked, and gets nothing.
TEST_F (DeviceManagerTest, TheFarewellGoesOnlyToTheConnectionItsFlagWasSaidOf)
{
    constexpr const char* setFwStatus1 = "RX F0 53 65 74 46 77 53 74 61 74 75 73 01 F7";
    const struct
    {
        const char* what;
        bool mayBeInUpdateMode;
        bool connectedAnewSince;
        int farewells;
    } cases[] = {
        { "safe, same connection", false, false, 1 },
        { "may be in update mode", true, false, 0 },
        { "safe, but another connection since", false, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, portFolder());
        ASSERT_TRUE (amplifier.waitUntilPlugged());
        update::AmplifierLink link (manager);
        ASSERT_TRUE (link.scanAndConnectFirst());

        link.setMayBeInUpdateMode (c.mayBeInUpdateMode);

        if (c.connectedAnewSince)
        {
            ASSERT_TRUE (link.scanAndConnectFirst());
        }

        link.leaveUpdateModeIfSafe();

        // A status request after it on the current connection: once the amplifier has read that,
        // it has read whatever was sent before it.
        auto* device = manager.currentDevice();
        ASSERT_NE (device, nullptr);
        const uint8_t getStatus[] = { 0xF0, 'G', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 's', 0xF7 };
        ASSERT_TRUE (device->send (getStatus, sizeof (getStatus)));
        ASSERT_TRUE (testsupport::waitUntil ([&] { return amplifier.trace().find ("RX F0 47 65 74 46 77 53 74 61 74 75 73 F7") != std::string::npos; },
                                             5000))
            << amplifier.trace();

        manager.disconnect();
        EXPECT_EQ (testsupport::countOf (amplifier.trace(), setFwStatus1), c.farewells) << amplifier.trace();
    }
}
