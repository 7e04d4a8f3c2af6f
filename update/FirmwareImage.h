#pragma once

#include "protocol/BootloaderMessages.h"
#include "protocol/Definitions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace update
{
/** An MCU firmware image loaded from a file, and what the updater reads out of images.

    The updater writes an image unchanged and never refuses one for what its bytes say (support
    staff write test images on purpose). What it reads from an image is its information block
    at offset 1024 (the FwInfo layout), when the image carries a sound one: the version shown
    and checked after the update, and the hardware the image is made for.
*/
class FirmwareImage
{
public:
    /** Offset of the 92-byte information block inside an image. */
    static constexpr size_t infoBlockOffset = protocol::fwInfoImageOffset;

    /** Offset of the block's four firmware version bytes. */
    static constexpr size_t versionOffset = infoBlockOffset + 8;

    /** Images must be smaller than this: the WriteFlash offset has 28 bits. */
    static constexpr int64_t maxSize = int64_t { 1 } << 28;

    enum class LoadResult
    {
        loaded,
        cannotOpen,   ///< missing, unreadable, or its size cannot be taken
        shortRead,    ///< fewer bytes came than the file's size
        tooLarge,     ///< 2^28 bytes or more
        empty         ///< no bytes at all: writing nothing is no update
    };

    /** Reads the whole file at path (opened in binary mode, path used as it stands).
        On any failure the image is left empty. */
    LoadResult load (const std::string& path);

    /** Frees the image. */
    void clear();

    const uint8_t* data() const noexcept { return bytes.data(); }
    int32_t size() const noexcept { return static_cast<int32_t> (bytes.size()); }

    /** Describes a load result for a user. */
    static std::string describe (LoadResult result);

    /** Why size bytes at image cannot be written at all (no bytes, or too many for the
        WriteFlash offset), in the words of describe; empty when they can. */
    static std::string whyUnwritable (const uint8_t* image, int64_t size);

    /** The image's information block, when it carries a sound one: the image holds the whole
        block and the block's fwLength and checksum match the image, which is what the
        amplifier's bootloader checks before it starts an image. Empty for anything else (a
        text file, a test image without a block, an image with a changed byte). */
    static std::optional<protocol::bootloader::FwInfo> informationBlock (const uint8_t* image, size_t size);

    /** Why an image built into the updater must not be written: unwritable, or without a sound
        information block (a built-in image always has one; without it the build is broken).
        Empty when it is fit to write. */
    static std::string whyUnfitToShip (const uint8_t* image, int64_t size);

    /** The image's firmware version as "a.b.c.d" (bytes 1032-1035); empty for an image too
        short to hold it. */
    static std::string readVersion (const uint8_t* image, size_t size);

    /** The information block's fwLength for an image of size bytes: its whole 32-bit words. */
    static int32_t wordLength (size_t size);

    /** The information block's checksum: the sum modulo 2^32 of the image's whole
        little-endian 32-bit words, except the 23 words of the block itself. */
    static uint32_t checksum (const uint8_t* image, size_t size);

    /** Sum modulo 2^32 of the whole words in [firstWord, endWord) outside the block. */
    static uint32_t wordSum (const uint8_t* image, size_t size, size_t firstWord, size_t endWord);

private:
    std::vector<uint8_t> bytes;
};
} // namespace update
