#pragma once

#include "tools/emulator/EmulatorOptions.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace emulator
{
using Bytes = std::vector<uint8_t>;

/** What the amplifier reports in its 92-byte firmware-information record. */
struct FwInfoValues
{
    std::array<char, 4> deviceName { 'O', 'G', 'O', '1' };
    std::array<uint8_t, 4> bootloaderVersion { 1, 0, 0, 3 };
    std::array<uint8_t, 4> fwVersion { 1, 12, 0, 0 };
    int32_t fwLength = 0;        ///< in 32-bit words
    int32_t checksum = 0;
    int32_t deviceTypeCode = 10;
    std::string btVersion;       ///< at most 4 characters; shorter ones are zero-padded
};

/** A "WriteFlash" command taken apart. */
struct WriteFlashRequest
{
    std::array<uint8_t, 4> offsetGroups {}; ///< the four offset groups, seven bits each
    uint32_t offset = 0;
    std::array<uint8_t, 257> block {};      ///< 256 image bytes and their sum byte
    bool wellFormed = false;                ///< 310 bytes, seven-bit data, closing F7
};

/** Builders for the bootloader's ASCII replies and parsers for its commands. */
namespace bootloaderwire
{
    /** True when message is F0, then exactly the ASCII name, then payloadLength bytes, then F7. */
    bool isCommand (const uint8_t* message, int length, const char* name, int payloadLength);

    /** True when the message starts with F0 and the ASCII name, whatever follows. */
    bool startsWithName (const uint8_t* message, int length, const char* name);

    /** The 92-byte information record. */
    std::array<uint8_t, 92> encodeFwInfo (const FwInfoValues& values);

    /** The 8-byte battery record: LE u16 voltage, LE u16 converter reading, LE float. */
    std::array<uint8_t, 8> encodeBattStatus (const BatteryValues& battery);

    Bytes retFwStatus (uint8_t status);
    Bytes retFwInfo (const FwInfoValues& values);
    Bytes retBattStatus (const BatteryValues& battery);
    Bytes retWriteFlash (const std::array<uint8_t, 4>& offsetGroups, uint8_t status);

    /** Takes a "WriteFlash" command apart. Returns false when the message is not one (no name
        or shorter than the name and offset); a frame with the name and offset but a wrong
        length or stray bytes comes back with wellFormed false, so it can be refused. */
    bool parseWriteFlash (const uint8_t* message, int length, WriteFlashRequest& request);
} // namespace bootloaderwire
} // namespace emulator
