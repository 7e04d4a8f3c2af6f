#pragma once

#include "protocol/BootloaderMessages.h"
#include "protocol/Definitions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imagetool
{
/** The recipe for generating a firmware image: its size, the values of its information block
    and the seed of its pseudo-random bytes. */
struct ImageRecipe
{
    size_t size = 0;
    protocol::bootloader::FourBytes version {};
    uint64_t seed = 1;
    std::string btVersion;                     ///< up to four characters
    std::string deviceName = "OGO1";           ///< up to four characters
    protocol::bootloader::FourBytes bootloaderVersion { 1, 2, 0, 0 };
    int32_t deviceTypeCode = 10;
};

/** Builds a deterministic image: pseudo-random bytes from the seed, the last byte non-zero,
    and, in images of at least 1116 bytes, the information block at offset 1024 with
    fwLength, checksum and sector pairs computed from the image.

    Sector pair i covers the i-th eighth of the image's whole words (the last takes the
    remainder); its checksum is the sum of those words outside the block.
*/
std::vector<uint8_t> generateImage (const ImageRecipe& recipe);

/** The information block the generator writes for image (size bytes, block bytes ignored). */
protocol::bootloader::FwInfo makeInfoBlock (const ImageRecipe& recipe, const uint8_t* image, size_t size);

/** Parses "a.b.c.d" (each 0-255); false for anything else. */
bool parseVersion (const std::string& text, protocol::bootloader::FourBytes& version);

/** True when an image of size bytes holds a whole information block. */
constexpr bool hasInfoBlock (size_t size) noexcept
{
    return size >= static_cast<size_t> (protocol::fwInfoImageOffset + protocol::bootloader::FwInfo::size);
}
} // namespace imagetool
