#pragma once

// Helpers shared by the virtual amplifier's tests: the updater's side of the bootloader
// exchanges, written out independently of the emulator's own code.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace emulatortest
{
using Bytes = std::vector<uint8_t>;

/** F0, the ASCII name, the raw payload, F7. */
inline Bytes asciiCommand (const std::string& name, const Bytes& payload = {})
{
    // Appended byte by byte: GCC 12 mistakes range inserts into tiny vectors for overflows.
    Bytes message;
    message.reserve (name.size() + payload.size() + 2);
    message.push_back (0xF0);
    for (auto c : name)
        message.push_back (static_cast<uint8_t> (c));
    for (auto byte : payload)
        message.push_back (byte);
    message.push_back (0xF7);
    return message;
}

/** Seven-bit packing: a header with the group's top bits, then the low seven bits. */
inline Bytes pack (const Bytes& input)
{
    Bytes output;

    for (size_t start = 0; start < input.size(); start += 7)
    {
        const auto headerAt = output.size();
        output.push_back (0);

        for (size_t i = 0; i < 7 && start + i < input.size(); ++i)
        {
            output.push_back (static_cast<uint8_t> (input[start + i] & 0x7F));

            if ((input[start + i] & 0x80) != 0)
                output[headerAt] = static_cast<uint8_t> (output[headerAt] | (1u << i));
        }
    }

    return output;
}

inline Bytes unpack (const Bytes& input)
{
    Bytes output;

    for (size_t start = 0; start + 1 < input.size(); start += 8)
        for (size_t i = 0; i < 7 && start + 1 + i < input.size(); ++i)
            output.push_back (static_cast<uint8_t> (input[start + 1 + i] | (((input[start] >> i) & 1) << 7)));

    return output;
}

/** The 310-byte WriteFlash frame for the chunk of image at offset. */
inline Bytes writeFlashFrame (const Bytes& image, uint32_t offset)
{
    Bytes block (257, 0);
    uint8_t sum = 0;

    for (size_t i = 0; i < 256 && offset + i < image.size(); ++i)
    {
        block[i] = image[offset + i];
        sum = static_cast<uint8_t> (sum + block[i]);
    }

    block[256] = sum;
    Bytes payload { static_cast<uint8_t> (offset & 0x7F), static_cast<uint8_t> ((offset >> 7) & 0x7F),
                    static_cast<uint8_t> ((offset >> 14) & 0x7F), static_cast<uint8_t> ((offset >> 21) & 0x7F) };
    for (auto byte : pack (block))
        payload.push_back (byte);
    return asciiCommand ("WriteFlash", payload);
}

/** The amplifier's 20-byte answer to a chunk. */
inline Bytes retWriteFlash (uint32_t offset, uint8_t status)
{
    return asciiCommand ("RetWriteFlash", { static_cast<uint8_t> (offset & 0x7F), static_cast<uint8_t> ((offset >> 7) & 0x7F),
                                            static_cast<uint8_t> ((offset >> 14) & 0x7F),
                                            static_cast<uint8_t> ((offset >> 21) & 0x7F), status });
}

/** A test image of n bytes whose last byte is not zero; bytes 1032-1035 carry version. */
inline Bytes makeImage (size_t n, const Bytes& version = { 1, 13, 0, 189 })
{
    Bytes image (n);

    for (size_t i = 0; i < n; ++i)
        image[i] = static_cast<uint8_t> ((i * 7 + 3) % 251 + 1);

    for (size_t i = 0; i < version.size() && 1032 + i < n; ++i)
        image[1032 + i] = version[i];

    return image;
}

/** A test image like makeImage (n >= 1116) whose information block at 1024 holds the
    image's true fwLength (whole 32-bit words) and checksum (sum of its little-endian words
    outside the block's 23 words), as a bootloader checks before it starts an image. */
inline Bytes makeCheckedImage (size_t n, const Bytes& version = { 1, 13, 0, 189 })
{
    auto image = makeImage (n, version);
    auto put = [&image] (size_t at, uint32_t value)
    {
        for (size_t i = 0; i < 4; ++i)
            image[at + i] = static_cast<uint8_t> (value >> (8 * i));
    };

    put (1036, static_cast<uint32_t> (n / 4));
    put (1040, 0);
    uint32_t sum = 0;

    for (size_t word = 0; word < n / 4; ++word)
        if (word < 1024 / 4 || word >= (1024 + 92) / 4)
            sum += static_cast<uint32_t> (image[4 * word]) | static_cast<uint32_t> (image[4 * word + 1]) << 8
                 | static_cast<uint32_t> (image[4 * word + 2]) << 16 | static_cast<uint32_t> (image[4 * word + 3]) << 24;

    put (1040, sum);
    return image;
}

/** A numbered frame without payload: F0 01 index 00 kind command F7. */
inline Bytes emptyFrame (uint8_t index, uint8_t kind, uint8_t command)
{
    return { 0xF0, 0x01, index, 0x00, kind, command, 0xF7 };
}

/** A numbered frame carrying text, checksum included. */
inline Bytes textFrame (uint8_t index, uint8_t kind, uint8_t command, const std::string& text)
{
    const auto packed = pack (Bytes (text.begin(), text.end()));
    uint8_t checksum = 0;

    for (auto byte : packed)
        checksum ^= byte;

    Bytes frame { 0xF0, 0x01, index, static_cast<uint8_t> (checksum & 0x7F), kind, command };
    for (auto byte : packed)
        frame.push_back (byte);
    frame.push_back (0xF7);
    return frame;
}
} // namespace emulatortest
