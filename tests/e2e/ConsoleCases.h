#pragma once

#include <ostream>
#include <string>
#include <vector>

// The console runs that every build of the updater must answer with the same lines, whatever the
// platform and whichever variant of the virtual ports carries them. One table, run by the Linux
// end-to-end tests over both variants (ConsoleCasesEndToEndTest.cpp) and by the Windows tests
// under Wine over the TCP variant (tests/wine/).
//
// Placeholders, replaced by each runner with the path as the updater sees it:
//   {work}   the working folder, which holds "ble_firmware.fw" (1.09) and the images;
//   {image}  an image file in {work}, given by its name relative to {work}.

namespace consolecases
{
enum class Image
{
    none,
    embedded,   ///< the embedded-size image the updater carries (750941 bytes, 1.13.0.189)
    nonAscii,   ///< a small image whose file name is not ASCII
    small,      ///< a 3000-byte image (1.13.0.189, 12 chunks)
};

struct Case
{
    const char* name;
    bool amplifierPresent;
    std::vector<std::string> amplifierOptions;
    std::vector<std::string> updaterOptions;
    std::vector<std::string> expectedLines;   ///< on standard output, in this order, other lines may stand between
    bool wholeOutput = false;                 ///< expectedLines are the entire standard output
    Image image = Image::none;                ///< the image to place in {work}; the flash must equal it
    std::vector<std::string> expectedErrorLines = {}; ///< on standard error (and not on standard output), in this order
    std::vector<std::string> absentLines = {};        ///< lines that must not be on standard output
    std::vector<std::string> absentFromTrace = {};    ///< what the amplifier must never have received (its trace's text)
    bool flashHoldsImage = true;                      ///< with an image: the flash must equal it afterwards
};

const std::string nonAsciiImageName = "Pr\xC3\xBC" "fung-\xCE\xA9.bin"; // "Prüfung-Ω.bin"
const std::string scanned = "1 device(s) found";
const std::string setFwStatus1Received = "RX F0 53 65 74 46 77 53 74 61 74 75 73 01 F7"; // F0 "SetFwStatus" 01 F7

inline std::vector<Case> cases()
{
    return {
        { "Python", false, {}, { "--python" }, { "Don't need to install Python in Windows" }, true },
        { "VersionWithoutAmplifier", false, {}, { "--version" }, { "No device found" }, true },
        { "BatteryWithoutAmplifier", false, {}, { "--battery" }, { "No device found" }, true },
        { "ResetWithoutAmplifier", false, {}, { "--reset" }, { "No device found" }, true },
        { "BluetoothWithoutAmplifier", false, {}, { "--bt" }, { "No device found" }, true },
        { "PathWithoutAmplifier", false, {}, { "--path", "{image}" }, { "No device found" }, true },
        { "Version", true, { "--serial", "K7C0000042", "--fw-version", "1.12.3.4", "--bt-version", "1.06" }, { "--version" },
          { scanned, "Serial Number: K7C0000042", "MCU Firmware Version: 1.12.3.4", "Bluetooth Firmware Version: 1.06" } },
        { "Battery", true, { "--battery", "3712,1201,27.5" }, { "--battery" },
          { scanned, "Battery Voltage: 3712", "Battery Temperature ADC: 1201", "Battery Temperature: 27.5" } },
        { "Reset", true, {}, { "--reset" }, { scanned, "BT Module Factory Reset completed!", "MCU Factory Reset completed!" },
          false, Image::none, { "Factory reset of the amplifier with serial number OG26A0000001" } },
        // What would change an amplifier leaves another model alone, and the module of one whose
        // MCU update did not finish.
        { "ResetLeavesAnotherModelAlone", true, { "--device-name", "Orvik 40" }, { "--reset" }, { scanned }, false, Image::none,
          { "Factory reset refused: the amplifier answers \"Orvik 40\" (serial number OG26A0000001): it is not an Orvik GO, so it "
            "was left alone" },
          { "BT Module Factory Reset completed!", "BT Module Factory Reset failed!", "MCU Factory Reset completed!" } },
        { "BluetoothLeavesAnotherModelAlone", true, { "--device-name", "Orvik 40" }, { "--bt" }, { scanned }, false, Image::none,
          { "Bluetooth update refused: the amplifier answers \"Orvik 40\" (serial number OG26A0000001): it is not an Orvik GO, so it "
            "was left alone" },
          { "SetFwStatus as BT update mode completed!", "Start executing BT updater" } },
        { "BluetoothLeavesAnUnfinishedMcuAlone", true, { "--status", "0" }, { "--bt" }, { scanned }, false, Image::none,
          { "Bluetooth update refused: the amplifier is in update mode: its last MCU firmware update did not finish. Complete that "
            "first (--path with the image, or the updater's window); the amplifier was left alone" },
          { "SetFwStatus as BT update mode completed!", "Start executing BT updater" } },
        // A failure's reason goes to standard error; standard output keeps its lines.
        { "ResetWithoutAnswer", true, { "--silent-frames" }, { "--reset" },
          { scanned, "BT Module Factory Reset failed!", "MCU Factory Reset failed!" }, false, Image::none,
          // Slots 1 and 2 went to the name and serial-number requests of the model check.
          { "Factory reset of the amplifier with serial number (not answered)",
            "BT Module Factory Reset failed with code 1: factory reset of the Bluetooth module on slot 3: no answer within 5000 ms",
            "MCU Factory Reset failed with code 1: factory reset of the MCU on slot 4: no answer within 10000 ms" } },
        { "BatteryWithoutAnswer", true, { "--drop-reply", "RetBattStatus" }, { "--battery" },
          { scanned, "Cannot get battery status!" }, false, Image::none,
          { "Battery status request failed with code 22: GetBattStatus: no reply within 3000 ms, 0 other messages skipped" } },
        { "Bluetooth", true, { "--bt-version", "1.06" }, { "--bt" },
          { scanned, "SetFwStatus as BT update mode completed!", "Start executing BT updater",
            "Set fw path in {work}ble_firmware.fw", "Got fw version: 1.09", "BT update progress 100",
            "BT firmware updated with result 0", "BT update firmware completed!", "Get result code again: 0" } },
        // The module's error text reaches the console whole on every platform (on 64-bit
        // Windows its address does not fit the callback's long argument).
        { "BluetoothRefused", true, { "--bt-version", "1.06", "--bt-refuse" }, { "--bt" },
          { scanned, "SetFwStatus as BT update mode completed!", "Start executing BT updater", "Got fw version: 1.09",
            "ERROR: The Bluetooth module refused the firmware file", "BT firmware updated with result -6",
            "BT update firmware failed with code -6" } },
        { "PathFullImage", true, {}, { "--path", "{image}" },
          { scanned, "Get device SN:'OG26A0000001'", "Got FW Info:", "Updating: 50%", "Updating: 100%", "Firmware upgraded!" },
          false, Image::embedded },
        { "PathNonAsciiName", true, {}, { "--path", "{image}" },
          { scanned, "Get device SN:'OG26A0000001'", "Updating: 100%", "Firmware upgraded!" }, false, Image::nonAscii },
        // A chunk refused twice ends the update, and a partial image is never started.
        { "PathChunkRefusedTwice", true, { "--status", "0", "--refuse-chunk-always", "2" }, { "--path", "{image}" },
          { scanned, "Updating: 8%", "Updating: 17%", "Firmware upgrade failed! Error code is 16" }, false, Image::small, {},
          { "Firmware upgraded!" }, { setFwStatus1Received }, false },
        // A low battery is warned of on standard error before anything is written; the update goes on.
        { "PathWithALowBattery", true, { "--battery", "3300,1201,27.5" }, { "--path", "{image}" },
          { scanned, "Get device SN:'OG26A0000001'", "Updating: 100%", "Firmware upgraded!" }, false, Image::small,
          { "The amplifier's battery is low (3.30 V): charge it before updating, since an amplifier that turns off during the update must be "
            "updated again" } },
        { "BluetoothWithALowBattery", true, { "--battery", "3410,1201,27.5" }, { "--bt" },
          { scanned, "SetFwStatus as BT update mode completed!", "BT update firmware completed!" }, false, Image::none,
          { "The amplifier's battery is low (3.41 V): charge it before updating, since an amplifier that turns off during the update must be "
            "updated again" } },
    };
}

/** Names a case in test output, instead of its bytes. */
inline void PrintTo (const Case& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

/** Replaces every {key} in text. */
inline std::string substitute (std::string text, const std::string& key, const std::string& value)
{
    for (auto at = text.find (key); at != std::string::npos; at = text.find (key, at + value.size()))
        text.replace (at, key.size(), value);

    return text;
}
} // namespace consolecases
