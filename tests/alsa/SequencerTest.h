#pragma once

#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// What every test on the system's ALSA sequencer shares: without /dev/snd/seq it is skipped,
// except in the virtual machine (ORVIK_REQUIRE_SEQUENCER set), where a missing sequencer is a
// failure. scripts/test-alsa-vm.sh runs these tests there.

namespace alsatest
{
/** A test on the sequencer; a fixture that overrides SetUp calls this one first. */
class SequencerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! testsupport::pathExists ("/dev/snd/seq"))
        {
            if (std::getenv ("ORVIK_REQUIRE_SEQUENCER") != nullptr)
                FAIL() << "no ALSA sequencer (/dev/snd/seq) although ORVIK_REQUIRE_SEQUENCER is set";

            GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq); scripts/test-alsa-vm.sh runs these in a virtual machine";
        }
    }

    /** True when SetUp let the test go on. */
    bool sequencerPresent() const { return ! IsSkipped() && ! HasFailure(); }
};

#ifdef ORVIK_EMULATOR_PATH
/** The virtual amplifier as an ALSA sequencer client; its trace tells its client numbers. */
class SequencerAmplifier
{
public:
    /** logName tells the trace files of two amplifiers with one port name apart. */
    SequencerAmplifier (const testsupport::TemporaryFolder& folder, std::vector<std::string> options = {}, const std::string& portName = "Orvik GO",
                        const std::string& logName = {})
        : outputFile (folder / ("emulator-" + (logName.empty() ? portName : logName) + ".log"))
    {
        std::vector<std::string> arguments { ORVIK_EMULATOR_PATH, "--alsa", "--dir", folder.path, "--name", portName, "--trace" };
        arguments.insert (arguments.end(), options.begin(), options.end());
        process = std::make_unique<testsupport::ChildProcess> (arguments, std::vector<std::string> {}, outputFile);
    }

    ~SequencerAmplifier()
    {
        process->signal (SIGTERM);
        process->wait (5000);
    }

    SequencerAmplifier (const SequencerAmplifier&) = delete;
    SequencerAmplifier& operator= (const SequencerAmplifier&) = delete;

    bool waitUntilPlugged (int timeoutMs = 5000) const
    {
        return testsupport::waitUntil ([this] { return trace().find ("alsa client ") != std::string::npos; }, timeoutMs);
    }

    std::string trace() const { return testsupport::readFile (outputFile); }

    /** The client numbers it had, one per plug, in order. */
    std::vector<int> clientNumbers() const
    {
        std::vector<int> numbers;
        const auto text = trace();
        const std::string marker = "alsa client ";

        for (auto position = text.find (marker); position != std::string::npos; position = text.find (marker, position + 1))
            numbers.push_back (std::atoi (text.c_str() + position + marker.size()));

        return numbers;
    }

private:
    std::string outputFile;
    std::unique_ptr<testsupport::ChildProcess> process;
};

#endif
} // namespace alsatest
