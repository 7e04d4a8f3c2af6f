// The virtual amplifier's command line for the system's MIDI: --alsa, --split-sysex, --same-client,
// and the USB gadget's --usb, --usb-serial, --usb-ids, --usb-update-pid.

#include "tools/emulator/EmulatorOptions.h"

#include <gtest/gtest.h>

using emulator::parseCommandLine;

TEST (EmulatorSequencerCommandLine, VirtualPortsAndWholeMessagesByDefault)
{
    const auto parsed = parseCommandLine ({ "--dir", "d" });
    // An empty error is how a parse reports success. ASSERT stops the test here, so the options of
    // a refused line are not looked at.
    ASSERT_EQ (parsed.error, "");
    EXPECT_FALSE (parsed.options.alsaSequencer);
    // Zero means that messages are not split. It can only come from leaving the option out, since
    // "--split-sysex 0" is refused further down.
    EXPECT_EQ (parsed.options.sysexEventBytes, 0);
}

#if ORVIK_EMULATOR_ALSA
TEST (EmulatorSequencerCommandLine, AlsaAndTheEventSizeAreTaken)
{
    // 1 and 65536 are the two ends of the accepted range; 0 and 65537, just outside it, are among
    // the refused lines below.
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

// Compiled with and without ALSA, so the rows that hold --alsa must name the bad value or the
// conflict in both builds, not only that ALSA is not built in.
TEST (EmulatorSequencerCommandLine, BadEventSizesAreRefused)
{
    const struct
    {
        std::vector<std::string> arguments;
        // Part of the message, not the whole of it, so one text such as "need --usb" can serve
        // several options.
        std::string expected;
    } cases[] = {
        { { "--alsa", "--dir", "d", "--split-sysex", "0" }, "invalid value for --split-sysex" },
        { { "--alsa", "--dir", "d", "--split-sysex", "65537" }, "invalid value for --split-sysex" },
        { { "--alsa", "--dir", "d", "--split-sysex", "-3" }, "invalid value for --split-sysex" },
        { { "--alsa", "--dir", "d", "--split-sysex", "12x" }, "invalid value for --split-sysex" },
        { { "--alsa", "--dir", "d", "--split-sysex" }, "missing value after --split-sysex" },
        { { "--dir", "d", "--split-sysex", "256" }, "--split-sysex needs --alsa" },
        { { "--dir", "d", "--same-client" }, "--same-client needs --alsa" },
        { { "--dir", "d", "--usb", "dummy_udc.0", "--usb-ids", "1209" }, "invalid value for --usb-ids" },
        { { "--dir", "d", "--usb", "dummy_udc.0", "--usb-ids", "12345:0001" }, "invalid value for --usb-ids" },
        { { "--dir", "d", "--usb", "dummy_udc.0", "--usb-update-pid", "0x02" }, "invalid value for --usb-update-pid" },
        { { "--dir", "d", "--usb", "dummy_udc.0", "--alsa" }, "--usb and --alsa exclude each other" },
        { { "--dir", "d", "--usb-serial", "X1" }, "need --usb" },
        { { "--dir", "d", "--usb-update-pid", "0002" }, "need --usb" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseCommandLine (c.arguments);
        // A line accepted by mistake fails here too: its error is empty, and the expected text is
        // not found in it.
        EXPECT_NE (parsed.error.find (c.expected), std::string::npos) << parsed.error;
    }
}

TEST (EmulatorSequencerCommandLine, TheUsbGadgetTakesTheNameAsProductAndReenumeratesWhenTheFirmwareStarts)
{
    const auto plain = parseCommandLine ({ "--dir", "d" });
    EXPECT_TRUE (plain.options.usb.controller.empty());
    // None of the options is named after this flag. It is false for the plain line and true for
    // the line with the gadget's options below.
    EXPECT_FALSE (plain.options.reenumerateWhenFirmwareStarts);

    const auto parsed = parseCommandLine ({ "--dir", "d", "--usb", "dummy_udc.1", "--name", "Orvik GO", "--usb-serial", "OG26A0000001",
                                            "--usb-ids", "1209:4f47", "--usb-update-pid", "2" });
    ASSERT_EQ (parsed.error, "");
    EXPECT_EQ (parsed.options.usb.controller, "dummy_udc.1");
    EXPECT_EQ (parsed.options.usb.product, "Orvik GO");
    EXPECT_EQ (parsed.options.usb.serialNumber, "OG26A0000001");
    // The ids are read as hexadecimal without a prefix, and small letters are taken: "4f47" gives
    // 0x4F47.
    EXPECT_EQ (parsed.options.usb.vendorId, 0x1209);
    EXPECT_EQ (parsed.options.usb.productId, 0x4F47);
    // Fewer than four digits are enough here, so "2" gives 0x0002, while "0x02" is refused in the
    // table above.
    EXPECT_EQ (parsed.options.usb.updateModeProductId, std::optional<uint16_t> (0x0002));
    EXPECT_TRUE (parsed.options.reenumerateWhenFirmwareStarts);
}
