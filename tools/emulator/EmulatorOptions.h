#pragma once

#include "protocol/Definitions.h"
#include "tools/emulator/FaultOptions.h"
#include "tools/emulator/UsbGadget.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emulator
{
/** Battery values the amplifier reports with "RetBattStatus". */
struct BatteryValues
{
    uint16_t voltage = 3700;
    uint16_t temperatureAdc = 1234;
    float temperature = 25.5f;
};

/** Everything the command line of orvik-go-emulator sets. */
struct EmulatorOptions
{
    std::string folder;                                  ///< --dir, required
    std::string tcpFolder;                               ///< --tcp, empty for none
    std::string portName = "Orvik GO";                  ///< --name
    std::string deviceName = "Orvik GO";                ///< --device-name
    std::string serialNumber = "OG26A0000001";          ///< --serial
    std::array<uint8_t, 4> fwVersion { 1, 12, 0, 0 };    ///< --fw-version
    std::string btVersion = "1.06";                     ///< --bt-version, at most 4 chars
    uint8_t status = protocol::byteOf (protocol::FwStatus::runFirmware); ///< --status
    BatteryValues battery;                               ///< --battery
    std::vector<uint8_t> identity { 0x4F, 0x47, 0x01, 0x00 }; ///< --identity
    bool trace = false;                                  ///< --trace
    bool startUnplugged = false;                         ///< --unplugged
    std::optional<int> plugAfterMs;                      ///< --plug-after
    std::optional<int> unplugAfterMs;                    ///< --unplug-after
    std::string saveFlashPath;                           ///< --save-flash, empty for none
    int latencyMs = 0;                                   ///< --latency
    int reenumerationMs = 1000;                          ///< --reenumerate-ms: ports away after "SetFwStatus" 0
    bool alsaSequencer = false;                          ///< --alsa: the system's MIDI instead of --dir's ports
    bool alsaSameClient = false;                         ///< --same-client: with --alsa, come back at the same client and port
    int sysexEventBytes = 0;                             ///< --split-sysex, 0 for whole messages
    UsbIdentity usb;                                     ///< --usb and its settings; no controller: no USB
    bool reenumerateWhenFirmwareStarts = false;          ///< starting a new image re-enumerates too (set by --usb)
    FaultOptions faults;
};

/** Outcome of parsing: the options, or a message saying what is wrong. */
struct ParsedCommandLine
{
    EmulatorOptions options;
    std::string error;          ///< empty on success
    bool helpRequested = false; ///< --help was given; nothing else is checked
};

/** Parses the arguments after the program name. Never throws. */
ParsedCommandLine parseCommandLine (const std::vector<std::string>& arguments);

/** The usage text printed by --help and after a command-line error. */
const char* usageText();

/** Parses hex bytes such as "4F470100" or "4F 47 01 00"; empty optional when malformed. */
std::optional<std::vector<uint8_t>> parseHexBytes (const std::string& text);
} // namespace emulator
