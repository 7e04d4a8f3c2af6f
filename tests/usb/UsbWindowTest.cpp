// The window's update against the amplifier as a real USB-MIDI device, under the X server of the
// throwaway machine (scripts/test-usb-vm.sh): the window finds the amplifier on the system's MIDI
// by itself, a real click on "Update Firmware" writes the embedded image, and the amplifier is
// followed through both of its USB re-enumerations to "Firmware Updated".

#include "e2e/UpdaterRun.h"
#include "e2e/WindowDriver.h"
#include "usb/UsbTest.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Centre of the connected screen's "Update Firmware" button in window coordinates (checked by
// the unit tests).
constexpr int updateButtonX = 187;
constexpr int updateButtonY = 538;

class UsbWindow : public usbtest::UsbTest
{
protected:
    void SetUp() override
    {
        usbtest::UsbTest::SetUp();

        if (! usbPresent())
            return;

        if (std::getenv ("DISPLAY") == nullptr)
            FAIL() << "needs an X display (scripts/test-usb-vm.sh runs the tests under xvfb-run)";
    }

    void TearDown() override
    {
        if (window != nullptr && window->running())
            window->signal (SIGTERM);
    }

    bool waitForLine (const std::string& prefix, int timeoutMs) const
    {
        return testsupport::waitUntil ([&] { return ("\n" + window->output()).find ("\n" + prefix) != std::string::npos; }, timeoutMs);
    }

    std::unique_ptr<testsupport::ChildProcess> window;
};
} // namespace

TEST_F (UsbWindow, TheWindowUpdatesAnOutdatedMcuOverUsbToFirmwareUpdated)
{
    const auto flash = folder / "flash.bin";
    usbtest::UsbAmplifier amplifier (folder, { "--fw-version", "1.12.0.0", "--bt-version", "1.07", "--save-flash", flash });
    ASSERT_TRUE (amplifier.waitUntilPlugged()) << amplifier.trace();

    // In the build folder, where the build put "ble_firmware.fw" (1.07); the system's MIDI.
    window = std::make_unique<testsupport::ChildProcess> (std::vector<std::string> { ORVIK_UPDATER_PATH },
                                                          std::vector<std::string> { "ORVIK_TRACE_SCREENS=1" },
                                                          folder / "window.log", ORVIK_BINARY_DIR);
    std::string id;
    ASSERT_TRUE (testsupport::waitUntil ([&] { return ! (id = windowtest::findWindow()).empty(); }, 30000)) << "no window appeared";

    ASSERT_TRUE (waitForLine ("Screen: Connected | OG26A0000001 | 1.12.0.0 -> 1.13.0.189 | 1.07", 40000))
        << window->output() << "\namplifier:\n" << amplifier.trace();
    windowtest::screenshot (id, "usb-connected");

    windowtest::clickAt (windowtest::findWindow(), updateButtonX, updateButtonY);
    ASSERT_TRUE (waitForLine ("Screen: Updating", 10000)) << window->output();
    ASSERT_TRUE (waitForLine ("Screen: Firmware Updated | ", 120000)) << window->output() << "\namplifier:\n" << amplifier.trace();
    windowtest::screenshot (windowtest::findWindow(), "usb-firmware-updated");

    EXPECT_EQ (amplifier.hostCards().size(), 3u) << "plugged, back in update mode, back with the new firmware";
    const auto image = testsupport::readFile (e2e::embeddedImagePath());
    EXPECT_TRUE (testsupport::waitUntil ([&] { return testsupport::readFile (flash) == image; }, 5000)) << "the flash differs from the image";
}
