#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emulator
{
/** The amplifier's MCU flash as the bootloader fills it, chunk by chunk.

    The image length is not sent by the updater; it is taken from the chunks: every chunk
    but the last is full, and the last one counts up to its last non-zero byte, because the
    updater pads a short last chunk with zeros. An image that really ends in zero bytes
    therefore reads back shorter by those bytes.
*/
class EmulatedFlash
{
public:
    static constexpr int chunkSize = 256;

    /** Forgets the contents, as the bootloader does when a new image starts at offset 0. */
    void erase();

    /** Stores one chunk of chunkSize bytes at offset (a multiple of chunkSize, >= 0). */
    void writeChunk (uint32_t offset, const uint8_t* data, int length);

    /** The image bytes written so far. */
    const std::vector<uint8_t>& contents() const noexcept { return bytes; }

    /** The image length in whole 32-bit words, as the information record reports it. */
    int32_t lengthInWords() const noexcept;

    /** Sum of the image's little-endian 32-bit words, skipping the information block. */
    int32_t imageChecksum() const noexcept;

    /** Why the bootloader would not start the image in flash: it ends before its information
        block, or the block's fwLength or checksum does not match the flash. Empty when the
        image is whole and sound. */
    std::string imageProblem() const;

    /** Writes the contents to path (through a temporary file and a rename, so readers never
        see half a file). On failure returns false and sets error. */
    bool saveTo (const std::string& path, std::string& error) const;

    /** Offset and size of the information block inside an image. */
    static constexpr int infoBlockOffset = 1024;
    static constexpr int infoBlockSize = 92;
    static constexpr int fwVersionOffset = infoBlockOffset + 8;

private:
    std::vector<uint8_t> bytes;
};
} // namespace emulator
