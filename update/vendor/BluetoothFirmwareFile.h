#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** The Bluetooth module's firmware file "ble_firmware.fw" and the download protocol of the
    virtual amplifier's module (docs/bluetooth-firmware.md). Plain C++, shared by the
    vendor-library stand-in, the virtual amplifier, the image tool and the tests.
*/
namespace bluetoothfw
{
constexpr size_t headerSize = 32;
constexpr uint16_t formatVersion = 1;
constexpr size_t maxVersionLength = 4;
constexpr uint32_t maxPayloadSize = 16u * 1024u * 1024u;
constexpr char magic[4] = { 'O', 'B', 'F', 'W' };

/** Why a file was refused; the values are what the stand-in's SetFirmwareFile returns. */
enum class FileResult : int
{
    ok = 0,
    cannotOpen = -2,
    truncated = -3,
    badMagic = -4,
    unsupportedFormat = -5,
    badVersionText = -6,
    lengthMismatch = -7,
    checksumMismatch = -8
};

/** A checked firmware file. */
struct FirmwareFile
{
    std::string version;            ///< 1 to 4 printable ASCII characters
    std::vector<uint8_t> payload;   ///< what the module is flashed with
    uint32_t crc = 0;               ///< CRC-32 of payload
};

/** CRC-32 (IEEE 802.3, reflected, as used by zip) of length bytes. */
uint32_t crc32 (const uint8_t* data, size_t length);

/** True for 1 to 4 printable ASCII characters. */
bool isValidVersionText (const std::string& version);

/** Checks and decodes a whole file's bytes. */
FileResult parseFirmwareFile (const uint8_t* data, size_t length, FirmwareFile& file);

/** Reads and checks the file at path (UTF-8). */
FileResult readFirmwareFile (const std::string& path, FirmwareFile& file);

/** The bytes of a file with this version and payload; empty when the version is not valid
    or the payload is empty or too large. */
std::vector<uint8_t> buildFirmwareFile (const std::string& version, const std::vector<uint8_t>& payload);

/** A deterministic payload of size bytes for samples and tests. */
std::vector<uint8_t> samplePayload (size_t size, uint64_t seed);

/** The module download protocol: one SOCK_SEQPACKET packet per message, first byte its type.
    The host speaks first and waits for one answer to each message. */
namespace packets
{
    constexpr uint8_t hello = 0x01;     ///< host: are you there?
    constexpr uint8_t begin = 0x02;     ///< host: u32 length, u32 crc, 4 version bytes, u8 flags
    constexpr uint8_t data = 0x03;      ///< host: u32 offset, then up to maxChunk bytes
    constexpr uint8_t end = 0x04;       ///< host: the whole payload was sent

    constexpr uint8_t ready = 0x81;     ///< module: 4 bytes of its current version
    constexpr uint8_t accept = 0x82;    ///< module: begin accepted
    constexpr uint8_t refuse = 0x83;    ///< module: i32 reason, begin refused
    constexpr uint8_t ack = 0x84;       ///< module: u32 offset expected next
    constexpr uint8_t done = 0x85;      ///< module: i32 result, 0 = flashed

    constexpr size_t maxChunk = 1024;
    constexpr size_t maxPacket = 1 + 4 + maxChunk;

    constexpr uint8_t flagErase = 0x01;
    constexpr uint8_t flagRestart = 0x02;
    constexpr uint8_t flagProduction = 0x04;

    /** Module result codes of "done" and "refuse". */
    constexpr int32_t resultChecksumMismatch = 16;
    constexpr int32_t resultLengthMismatch = 17;
    constexpr int32_t resultRefused = 18;

    void putU32 (uint8_t* out, uint32_t value);
    uint32_t getU32 (const uint8_t* in);
} // namespace packets
} // namespace bluetoothfw
