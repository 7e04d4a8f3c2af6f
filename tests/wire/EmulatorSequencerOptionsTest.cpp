// The virtual amplifier's command line for the system's MIDI: --alsa, --split-sysex, --same-client.

#include "tools/emulator/EmulatorOptions.h"

#include <gtest/gtest.h>

using emulator::parseCommandLine;

TEST (EmulatorSequencerCommandLine, VirtualPortsAndWholeMessagesByDefault)
{
    const auto parsed = parseCommandLine ({ "--dir", "d" });
    ASSERT_EQ (parsed.error, "");
    EXPECT_FALSE (parsed.options.alsaSequencer);
    EXPECT_EQ (parsed.options.sysexEventBytes, 0);
}

#if ORVIK_EMULATOR_ALSA
TEST (EmulatorSequencerCommandLine, AlsaAndTheEventSizeAreTaken)
{
    for (const auto& size : { std::string ("1"), std::string ("256"), std::string ("65536") })
    {
        const auto parsed = parseCommandLine ({ "--alsa", "--dir", "d", "--split-sysex", size });
        ASSERT_EQ (parsed.error, "") << size;
        EXPECT_TRUE (parsed.options.alsaSequencer);
        EXPECT_EQ (parsed.options.sysexEventBytes, std::stoi (size));
        EXPECT_FALSE (parsed.options.alsaSameClient);
    }

    EXPECT_TRUE (parseCommandLine ({ "--alsa", "--dir", "d", "--same-client" }).options.alsaSameClient);
}
#else
TEST (EmulatorSequencerCommandLine, AlsaIsRefusedWhereItIsNotBuiltIn)
{
    EXPECT_NE (parseCommandLine ({ "--alsa", "--dir", "d" }).error.find ("without ALSA"), std::string::npos);
}
#endif

TEST (EmulatorSequencerCommandLine, BadEventSizesAreRefused)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        { { "--alsa", "--dir", "d", "--split-sysex", "0" }, "invalid value for --split-sysex" },
        { { "--alsa", "--dir", "d", "--split-sysex", "65537" }, "invalid value for --split-sysex" },
        { { "--alsa", "--dir", "d", "--split-sysex", "-3" }, "invalid value for --split-sysex" },
        { { "--alsa", "--dir", "d", "--split-sysex", "12x" }, "invalid value for --split-sysex" },
        { { "--alsa", "--dir", "d", "--split-sysex" }, "missing value after --split-sysex" },
        { { "--dir", "d", "--split-sysex", "256" }, "--split-sysex needs --alsa" },
        { { "--dir", "d", "--same-client" }, "--same-client needs --alsa" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseCommandLine (c.arguments);
        EXPECT_NE (parsed.error.find (c.expected), std::string::npos) << parsed.error;
    }
}
