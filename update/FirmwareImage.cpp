/*
 * Loads a firmware image from a file into memory and judges image bytes, whether loaded or built
 * in. Loading checks the size before it reads, and keeps the bytes only when all of them arrived.
 * The static checks build on each other: fitness needs a writable size and then a sound
 * information block, which in turn needs the word count and checksum computed here.
 */
#include "update/FirmwareImage.h"

#include "protocol/BootloaderMessages.h"
#include "update/FileOpening.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace update
{
namespace
{
    // Word indexes of the information block, end exclusive: 1024 / 4 = 256 and (1024 + 92) / 4 =
    // 279, so words 256 to 278 belong to it.
    constexpr size_t blockFirstWord = FirmwareImage::infoBlockOffset / 4;
    constexpr size_t blockEndWord = (FirmwareImage::infoBlockOffset + protocol::bootloader::FwInfo::size) / 4;
} // namespace

FirmwareImage::LoadResult FirmwareImage::load (const std::string& path)
{
    bytes.clear();

    auto file = update::openForReading (path);

    if (file == nullptr || std::fseek (file.get(), 0, SEEK_END) != 0)
        return LoadResult::cannotOpen;

    const auto end = std::ftell (file.get());

    if (end < 0 || std::fseek (file.get(), 0, SEEK_SET) != 0)
        return LoadResult::cannotOpen;

    // Tested before the buffer is allocated, so a huge file costs no memory. It also keeps the
    // length within the int32_t that size() returns.
    if (static_cast<int64_t> (end) >= maxSize)
        return LoadResult::tooLarge;

    if (end == 0)
        return LoadResult::empty;

    // Read into a local buffer first: a short read then leaves the member empty, as cleared above.
    std::vector<uint8_t> content (static_cast<size_t> (end));
    const auto got = content.empty() ? 0 : std::fread (content.data(), 1, content.size(), file.get());

    // Writing part of an image would leave the amplifier with a broken firmware.
    if (got != content.size())
        return LoadResult::shortRead;

    bytes = std::move (content);
    return LoadResult::loaded;
}

void FirmwareImage::clear()
{
    // Give the memory back, not just the size.
    std::vector<uint8_t>().swap (bytes);
}

std::string FirmwareImage::describe (LoadResult result)
{
    switch (result)
    {
        case LoadResult::loaded:     return "loaded";
        case LoadResult::cannotOpen: return "cannot be opened";
        case LoadResult::shortRead:  return "could not be read completely";
        case LoadResult::tooLarge:   return "is too large (2^28 bytes or more)";
        case LoadResult::empty:      return "is empty";
    }

    return "unknown error";
}

std::string FirmwareImage::whyUnwritable (const uint8_t* image, int64_t size)
{
    if (image == nullptr || size <= 0)
        return describe (LoadResult::empty);

    if (size >= maxSize)
        return describe (LoadResult::tooLarge);

    return {};
}

std::optional<protocol::bootloader::FwInfo> FirmwareImage::informationBlock (const uint8_t* image, size_t size)
{
    if (image == nullptr || size < infoBlockOffset + protocol::bootloader::FwInfo::size)
        return std::nullopt;

    const auto block = protocol::bootloader::FwInfo::fromBytes (image + infoBlockOffset);

    // The stored checksum can be compared directly because the sum leaves out the block that holds
    // it.
    if (block.fwLength != wordLength (size) || static_cast<uint32_t> (block.checksum) != checksum (image, size))
        return std::nullopt;

    return block;
}

std::string FirmwareImage::whyUnfitToShip (const uint8_t* image, int64_t size)
{
    auto problem = whyUnwritable (image, size);

    // The size check comes first: it rules out a negative size, which the cast to size_t would
    // turn into a huge one.
    if (problem.empty() && ! informationBlock (image, static_cast<size_t> (size)))
        problem = "has no information block whose length and checksum match the image";

    return problem;
}

std::string FirmwareImage::readVersion (const uint8_t* image, size_t size)
{
    if (image == nullptr || size < versionOffset + 4)
        return {};

    return protocol::bootloader::versionText ({ image[versionOffset], image[versionOffset + 1],
                                      image[versionOffset + 2], image[versionOffset + 3] });
}

int32_t FirmwareImage::wordLength (size_t size)
{
    return static_cast<int32_t> (size / 4);
}

uint32_t FirmwareImage::wordSum (const uint8_t* image, size_t size, size_t firstWord, size_t endWord)
{
    uint32_t sum = 0;
    // Limits the range to whole words inside the image; 1 to 3 trailing bytes are not summed. With
    // 10 bytes, only words 0 and 1 count.
    endWord = std::min (endWord, size / 4);

    for (auto word = firstWord; word < endWord; ++word)
    {
        if (word >= blockFirstWord && word < blockEndWord)
            continue;

        const auto* p = image + 4 * word;
        // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more
        // would not fit a signed int. Bytes 01 02 00 00 add 513, and the sum wraps on overflow.
        sum += static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8)
             | (static_cast<uint32_t> (p[2]) << 16) | (static_cast<uint32_t> (p[3]) << 24);
    }

    return sum;
}

uint32_t FirmwareImage::checksum (const uint8_t* image, size_t size)
{
    return wordSum (image, size, 0, size / 4);
}
} // namespace update
