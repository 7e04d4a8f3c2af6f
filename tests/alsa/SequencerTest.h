#pragma once

#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
} // namespace alsatest
