#pragma once

#include "support/TestProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// What every test of the amplifier as a USB device shares. It needs a machine that can make
// USB gadgets (configfs, dummy_hcd's controllers) and the sequencer: scripts/test-usb-vm.sh
// readies a throwaway virtual machine so and runs these tests there. Elsewhere they are skipped,
// except with ORVIK_REQUIRE_USB_GADGET set, where a missing piece is a failure.

namespace usbtest
{
/** The device controller of amplifier number index; dummy_hcd's host side enumerates it. */
inline std::string controllerName (int index)
{
    return "dummy_udc." + std::to_string (index);
}

/** The port the host's USB-MIDI driver makes for an amplifier whose product string is product. */
inline std::string hostPortName (const std::string& product = "Orvik GO")
{
    return product + " MIDI 1";
}

/** A test with USB amplifiers; a fixture that overrides SetUp calls this one first. */
class UsbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto* needed : { "/sys/kernel/config/usb_gadget", "/sys/class/udc/dummy_udc.0", "/dev/snd/seq" })
        {
            if (testsupport::pathExists (needed))
                continue;

            if (std::getenv ("ORVIK_REQUIRE_USB_GADGET") != nullptr)
                FAIL() << needed << " is missing although ORVIK_REQUIRE_USB_GADGET is set";

            GTEST_SKIP() << needed << " is missing; scripts/test-usb-vm.sh runs these tests in a virtual machine";
        }

        ::unsetenv ("ORVIK_VIRTUAL_MIDI"); // the system's MIDI, as a user's updater has it
    }

    /** True when SetUp let the test go on. */
    bool usbPresent() const { return ! IsSkipped() && ! HasFailure(); }

    testsupport::TemporaryFolder folder;
};

#ifdef ORVIK_EMULATOR_PATH
/** The virtual amplifier as a USB-MIDI gadget on one device controller; its trace says, at
    every plug, which sound card the host side made for it and where on the bus it is. */
class UsbAmplifier
{
public:
    UsbAmplifier (const testsupport::TemporaryFolder& folder, std::vector<std::string> options = {}, int controller = 0)
        : controllerIndex (controller),
          outputFile (folder / ("emulator-usb-" + std::to_string (controller) + ".log"))
    {
        std::vector<std::string> arguments { ORVIK_EMULATOR_PATH, "--usb", controllerName (controller), "--dir",
                                             folder / ("amplifier-" + std::to_string (controller)), "--trace" };
        arguments.insert (arguments.end(), options.begin(), options.end());
        process = std::make_unique<testsupport::ChildProcess> (arguments, std::vector<std::string> {}, outputFile);
    }

    ~UsbAmplifier() { stop(); }

    UsbAmplifier (const UsbAmplifier&) = delete;
    UsbAmplifier& operator= (const UsbAmplifier&) = delete;

    /** Waits until the host side has enumerated it: its port is listed. */
    bool waitUntilPlugged (int timeoutMs = 20000) const
    {
        return testsupport::waitUntil ([this] { return ! hostCards().empty(); }, timeoutMs);
    }

    /** Ends the emulator, which takes its gadget down (and saves its flash). */
    void stop()
    {
        if (process != nullptr && process->running())
        {
            process->signal (SIGTERM);
            process->wait (10000);
        }
    }

    void signal (int signalNumber) const { process->signal (signalNumber); }

    std::string trace() const { return testsupport::readFile (outputFile); }

    /** The host side's card numbers, one per plug, in order. */
    std::vector<int> hostCards() const
    {
        std::vector<int> cards;
        const auto text = trace();
        const auto marker = "usb " + controllerName (controllerIndex) + " card ";

        for (auto position = text.find (marker); position != std::string::npos; position = text.find (marker, position + 1))
            cards.push_back (std::atoi (text.c_str() + position + marker.size()));

        return cards;
    }

private:
    int controllerIndex;
    std::string outputFile;
    std::unique_ptr<testsupport::ChildProcess> process;
};
#endif
} // namespace usbtest
