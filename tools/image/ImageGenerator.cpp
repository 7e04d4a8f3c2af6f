/*
 * Builds repeatable firmware images and parses the version text that goes into them.
 * generateImage() fills the buffer from the seed first, then has makeInfoBlock() compute lengths
 * and checksums over those bytes and writes the result into the same buffer. That order matters: a
 * byte outside the block that changes afterwards would make the stored sums wrong.
 */
#include "tools/image/ImageGenerator.h"

#include "update/FirmwareImage.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace imagetool
{
namespace
{
    /** splitmix64: small, fast and the same on every platform, unlike the standard
        library's distributions. */
    uint64_t nextRandom (uint64_t& state)
    {
        // The caller's state advances by a fixed step and only the returned copy is mixed, so the
        // sequence depends on the seed alone. Unsigned overflow wraps by definition.
        auto z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    protocol::bootloader::FourBytes fourCharacters (const std::string& text)
    {
        protocol::bootloader::FourBytes bytes {};

        // Shorter text is padded with zero bytes and longer text is cut: "1.4" becomes '1', '.',
        // '4', 0.
        for (size_t i = 0; i < bytes.size() && i < text.size(); ++i)
            bytes[i] = static_cast<uint8_t> (text[i]);

        return bytes;
    }
} // namespace

protocol::bootloader::FwInfo makeInfoBlock (const ImageRecipe& recipe, const uint8_t* image, size_t size)
{
    using update::FirmwareImage;

    protocol::bootloader::FwInfo info;
    info.deviceName = fourCharacters (recipe.deviceName);
    info.bootloaderVersion = recipe.bootloaderVersion;
    info.fwVersion = recipe.version;
    info.fwLength = update::FirmwareImage::wordLength (size);
    info.checksum = static_cast<int32_t> (update::FirmwareImage::checksum (image, size));

    const auto words = size / 4;
    const auto sectorCount = info.sectors.size();

    for (size_t i = 0; i < sectorCount; ++i)
    {
        const auto first = i * (words / sectorCount);
        // The last sector runs to the end to take the division's remainder. An image of 1116 bytes
        // has 279 words: sectors 0 to 6 get 34 each, and the last starts at 238 and gets 41.
        const auto end = i + 1 == sectorCount ? words : first + words / sectorCount;
        info.sectors[i].length = static_cast<int32_t> (end - first);
        info.sectors[i].checksum = static_cast<int32_t> (update::FirmwareImage::wordSum (image, size, first, end));
    }

    info.deviceTypeCode = recipe.deviceTypeCode;
    info.btVersion = fourCharacters (recipe.btVersion);
    return info;
}

std::vector<uint8_t> generateImage (const ImageRecipe& recipe)
{
    std::vector<uint8_t> image (recipe.size);
    auto state = recipe.seed;

    for (size_t i = 0; i < image.size(); i += 8)
    {
        const auto value = nextRandom (state);

        // Shifting takes the lowest byte first whatever the machine's byte order. A size that is
        // no multiple of 8 uses only part of the last value: 10 bytes take 8, then 2.
        for (size_t b = 0; b < 8 && i + b < image.size(); ++b)
            image[i + b] = static_cast<uint8_t> (value >> (8 * b));
    }

    // A non-zero last byte shows whether a writer dropped the image's tail.
    if (! image.empty() && image.back() == 0)
        image.back() = 0xA5;

    if (hasInfoBlock (image.size()))
    {
        // The checksum skips the block's words, so it does not matter what they hold yet.
        const auto info = makeInfoBlock (recipe, image.data(), image.size());
        info.toBytes (image.data() + update::FirmwareImage::infoBlockOffset);
    }

    return image;
}

bool parseVersion (const std::string& text, protocol::bootloader::FourBytes& version)
{
    if (std::count (text.begin(), text.end(), '.') != 3)
        return false;

    std::istringstream stream (text);
    protocol::bootloader::FourBytes parsed {};

    for (size_t i = 0; i < parsed.size(); ++i)
    {
        std::string part;

        if (! std::getline (stream, part, '.') || part.empty() || part.size() > 3
            || part.find_first_not_of ("0123456789") != std::string::npos)
            return false;

        const auto value = std::atoi (part.c_str());

        if (value > 255)
            return false;

        parsed[i] = static_cast<uint8_t> (value);
    }

    std::string rest;

    if (std::getline (stream, rest))
        return false;

    // Assigned only after the whole text has passed, so a failed parse leaves the caller's version
    // as it was.
    version = parsed;
    return true;
}
} // namespace imagetool
