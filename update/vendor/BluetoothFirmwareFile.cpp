/*
 * Reads, checks and builds firmware images made of a 32-byte little-endian header and a payload.
 * Reading from disk only gathers the bytes; parseFirmwareFile alone judges the format, so both
 * entry points apply the same rules. buildFirmwareFile writes the layout through the same offsets,
 * so a format change has to be made in both directions at once. The CRC covers the payload, not
 * the header.
 */
#include "update/vendor/BluetoothFirmwareFile.h"

#include "update/FileOpening.h"

#include <array>
#include <cstring>
#include <cstdio>
#include <iterator>

namespace bluetoothfw
{
namespace
{
    // Header layout, all little-endian.
    constexpr size_t magicOffset = 0;
    constexpr size_t formatOffset = 4;
    constexpr size_t headerSizeOffset = 6;
    constexpr size_t versionOffset = 8;
    // The field is wider than the longest valid text (4), so its last four bytes are zero in a
    // valid file.
    constexpr size_t versionFieldSize = 8;
    constexpr size_t lengthOffset = 16;
    constexpr size_t crcOffset = 20;

    uint16_t getU16 (const uint8_t* in)
    {
        return static_cast<uint16_t> (in[0] | (in[1] << 8));
    }

    const std::array<uint32_t, 256>& crcTable()
    {
        // A local static is initialised once, even when several threads make the first call
        // together.
        static const auto table = []
        {
            std::array<uint32_t, 256> entries {};

            for (uint32_t i = 0; i < 256; ++i)
            {
                auto value = i;

                // Works from the low bit up, as the reflected CRC needs. For i = 128 seven plain
                // shifts lead to 1, and the eighth step gives 0xEDB88320.
                for (int bit = 0; bit < 8; ++bit)
                    value = (value & 1u) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;

                entries[i] = value;
            }

            return entries;
        }();

        return table;
    }
} // namespace

namespace packets
{
    void putU32 (uint8_t* out, uint32_t value)
    {
        // Shifting makes the byte order independent of the host: 1024 (0x400) is stored as 00 04
        // 00 00.
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8_t> (value >> (8 * i));
    }

    uint32_t getU32 (const uint8_t* in)
    {
        // The casts come before the shifts because a byte promotes to int, where 0x80 << 24 would
        // not fit.
        return static_cast<uint32_t> (in[0]) | (static_cast<uint32_t> (in[1]) << 8)
             | (static_cast<uint32_t> (in[2]) << 16) | (static_cast<uint32_t> (in[3]) << 24);
    }
} // namespace packets

uint32_t crc32 (const uint8_t* data, size_t length)
{
    const auto& table = crcTable();
    // Starting from all ones makes leading zero bytes count. With length 0 the two inversions
    // cancel and the result is 0.
    uint32_t crc = 0xFFFFFFFFu;

    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);

    return crc ^ 0xFFFFFFFFu;
}

bool isValidVersionText (const std::string& version)
{
    if (version.empty() || version.size() > maxVersionLength)
        return false;

    // Bytes from 0x80 up fail either way: they are negative where char is signed and above 0x7E
    // where it is not.
    for (auto c : version)
        if (c < 0x20 || c > 0x7E)
            return false;

    return true;
}

FileResult parseFirmwareFile (const uint8_t* data, size_t length, FirmwareFile& file)
{
    // The header reads below rely on this check for their bounds.
    if (data == nullptr || length < headerSize)
        return FileResult::truncated;

    if (std::memcmp (data + magicOffset, magic, sizeof (magic)) != 0)
        return FileResult::badMagic;

    if (getU16 (data + formatOffset) != formatVersion || getU16 (data + headerSizeOffset) != headerSize)
        return FileResult::unsupportedFormat;

    // The version field is zero-padded: the text, then only zeros.
    std::string version;
    // Shared by both loops: "1.2" stops the first at 3, and the second then requires bytes 3 to 7
    // to be zero.
    size_t i = 0;

    for (; i < versionFieldSize && data[versionOffset + i] != 0; ++i)
        version += static_cast<char> (data[versionOffset + i]);

    for (; i < versionFieldSize; ++i)
        if (data[versionOffset + i] != 0)
            return FileResult::badVersionText;

    // Catches what the loops let through: an all-zero field and texts of 5 to 8 characters.
    if (! isValidVersionText (version))
        return FileResult::badVersionText;

    const auto payloadLength = packets::getU32 (data + lengthOffset);

    // Must precede the sums below: with a 32-bit size_t, a length near 0xFFFFFFFF would wrap when
    // headerSize is added.
    if (payloadLength == 0 || payloadLength > maxPayloadSize)
        return FileResult::lengthMismatch;

    // A payload length of 100 needs exactly 132 bytes: 131 is truncated, 133 a length mismatch.
    if (length < headerSize + payloadLength)
        return FileResult::truncated;

    if (length > headerSize + payloadLength)
        return FileResult::lengthMismatch;

    const auto crc = packets::getU32 (data + crcOffset);

    if (crc32 (data + headerSize, payloadLength) != crc)
        return FileResult::checksumMismatch;

    // file is touched only after the last check, so a refused image leaves the caller's object as
    // it was.
    file.version = version;
    file.payload.assign (data + headerSize, data + headerSize + payloadLength);
    file.crc = crc;
    return FileResult::ok;
}

FileResult readFirmwareFile (const std::string& path, FirmwareFile& file)
{
    const auto stream = update::openForReading (path);

    if (stream == nullptr)
        return FileResult::cannotOpen;

    // Read at most one byte more than the largest valid file, so a huge file is not loaded.
    const auto limit = headerSize + maxPayloadSize + 1;
    std::vector<uint8_t> bytes;
    std::array<char, 65536> block {};

    while (bytes.size() < limit)
    {
        const auto got = std::fread (block.data(), 1, block.size(), stream.get());
        bytes.insert (bytes.end(), block.data(), block.data() + got);

        // A short read means end of file or a read error; ferror below tells them apart, so an
        // error is not reported as a truncated file.
        if (got < block.size())
            break;
    }

    if (std::ferror (stream.get()) != 0)
        return FileResult::cannotOpen;

    return parseFirmwareFile (bytes.data(), bytes.size(), file);
}

std::vector<uint8_t> buildFirmwareFile (const std::string& version, const std::vector<uint8_t>& payload)
{
    if (! isValidVersionText (version) || payload.empty() || payload.size() > maxPayloadSize)
        return {};

    // The zeros also serve as the version padding and as the high bytes of the two 16-bit fields,
    // of which only the low byte is set below.
    std::vector<uint8_t> bytes (headerSize, 0);
    std::memcpy (bytes.data() + magicOffset, magic, sizeof (magic));
    bytes[formatOffset] = static_cast<uint8_t> (formatVersion);
    bytes[headerSizeOffset] = static_cast<uint8_t> (headerSize);
    std::memcpy (bytes.data() + versionOffset, version.data(), version.size());
    packets::putU32 (bytes.data() + lengthOffset, static_cast<uint32_t> (payload.size()));
    packets::putU32 (bytes.data() + crcOffset, crc32 (payload.data(), payload.size()));
    bytes.insert (bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::vector<uint8_t> samplePayload (size_t size, uint64_t seed)
{
    // xorshift64*: the same bytes for the same seed on every machine.
    std::vector<uint8_t> payload (size);
    // The added 1 gives seed 0 a usable start; a state of 0 would stay 0 and yield only zero
    // bytes.
    auto state = seed * 0x9E3779B97F4A7C15ull + 1;

    for (auto& byte : payload)
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        byte = static_cast<uint8_t> ((state * 0x2545F4914F6CDD1Dull) >> 56);
    }

    return payload;
}
} // namespace bluetoothfw
