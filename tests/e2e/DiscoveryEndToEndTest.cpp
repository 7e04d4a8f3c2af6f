// The updater finds the amplifier among the virtual MIDI ports, probes only matching ports
// and reports what it found, run as the real binary against the virtual amplifier.

#include "e2e/UpdaterRun.h"

#include <gtest/gtest.h>

using testsupport::TemporaryFolder;
using testsupport::VirtualAmplifier;

TEST (Discovery, FindsTheAmplifierAndPrintsTheScanLinesInOrder)
{
    TemporaryFolder ports;
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path);
    // The run must not start before the ports are there, or its scan could end without the
    // amplifier.
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    const auto run = e2e::runUpdater (ports.path, { "--version" });

    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitStatus, 0);
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Orvik GO",
                                                          "Found MIDI IN device:Orvik GO",
                                                          "Start this MIDI input device",
                                                          "Found MIDI OUT device:Orvik GO",
                                                          "This MIDI Out device is available",
                                                          "1 device(s) found" }))
        << run.output;
    // The trace marks what the amplifier received with RX, so this shows that the probe really
    // arrived and the count does not rest on the port name alone. F0 and F7 are the start and end
    // of a MIDI system exclusive message.
    EXPECT_NE (amplifier.trace().find ("RX F0 01 00 00 02 12 F7"), std::string::npos) << amplifier.trace();
}

TEST (Discovery, ListsButNeverProbesPortsWhoseNamesDoNotMatch)
{
    TemporaryFolder ports;
    VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path);
    // The keyboard is the same emulator under another port name, without options. It could answer
    // a probe, so only the name can keep it out of the count.
    VirtualAmplifier keyboard (ORVIK_EMULATOR_PATH, ports.path, {}, "Studio Keyboard");
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    ASSERT_TRUE (keyboard.waitUntilPlugged());

    const auto run = e2e::runUpdater (ports.path, { "--battery" });

    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitStatus, 0);
    // Input and output lists are each sorted by name: "Orvik GO" before "Studio Keyboard".
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "Found MIDI IN device:Orvik GO",
                                                          "Start this MIDI input device",
                                                          "Found MIDI IN device:Studio Keyboard",
                                                          "Found MIDI OUT device:Orvik GO",
                                                          "This MIDI Out device is available",
                                                          "Found MIDI OUT device:Studio Keyboard",
                                                          "1 device(s) found" }))
        << run.output;
    // Two input ports are listed but one is started: opening a port is also limited to matching
    // names.
    EXPECT_EQ (testsupport::countOf (run.output, "Start this MIDI input device"), 1);
    // The pattern is the bare RX mark, so a message of any kind to the keyboard fails the test,
    // not just the probe.
    EXPECT_EQ (keyboard.trace().find ("RX "), std::string::npos) << keyboard.trace();
}

TEST (Discovery, AnAmplifierThatNeverAnswersTheProbeIsNotFound)
{
    TemporaryFolder ports;
    // A port named like an amplifier whose device ignores the identify probe.
    VirtualAmplifier silent (ORVIK_EMULATOR_PATH, ports.path, { "--silent-probe" }, "Orvik GO");
    // The port has to be present for the test to mean anything: without it, "No device found"
    // would be printed for the wrong reason.
    ASSERT_TRUE (silent.waitUntilPlugged());

    const auto run = e2e::runUpdater (ports.path, { "--version" });

    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitStatus, 0);
    // The first line shows that the port matched and could be opened, the second that without an
    // answer it still does not count as a device.
    EXPECT_TRUE (e2e::containsLinesInOrder (run.output, { "This MIDI Out device is available", "No device found" })) << run.output;
}

TEST (CommandLine, PythonOptionPrintsItsLineAndExits)
{
    TemporaryFolder ports;
    // No amplifier is plugged in, and the options after --python must be left alone, just as they
    // are after --battery.
    const auto run = e2e::runUpdater (ports.path, { "--python", "--path", "ignored.bin" });

    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitStatus, 0);
    // The whole output is compared, so a single scan line before or after the message would fail
    // the test.
    EXPECT_EQ (run.output, "Don't need to install Python in Windows\n");
}
