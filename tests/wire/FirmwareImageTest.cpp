/*
 * Checks how firmware bytes are loaded, described and judged fit to write, and that generated
 * images carry a block that agrees with them. Loading is tried on temporary files whose refusals
 * must leave an empty image. The generator tests work out lengths and sums again from the bytes
 * themselves. The block tests then take a generated image as the good one and alter, lengthen or
 * cut it, so they rest on the generator tests.
 */
#include "update/FirmwareImage.h"
#include "tools/image/ImageGenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using update::FirmwareImage;

namespace
{
std::string temporaryPath (const std::string& name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

void writeFile (const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Truncation drops what a longer earlier file of the same name held, and binary mode keeps
    // bytes such as 0x0A unchanged. The stream closes on return, so a load that follows finds the
    // bytes on disk.
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

// Reads four bytes with the lowest first: 01 02 00 00 gives 513. The caller keeps offset + 3
// inside the image, as nothing is checked here. The casts come before the shifts because a byte of
// 0x80 or more shifted by 24 does not fit a signed int.
uint32_t wordAt (const std::vector<uint8_t>& image, size_t offset)
{
    return static_cast<uint32_t> (image[offset]) | (static_cast<uint32_t> (image[offset + 1]) << 8)
         | (static_cast<uint32_t> (image[offset + 2]) << 16) | (static_cast<uint32_t> (image[offset + 3]) << 24);
}
} // namespace

//==============================================================================
TEST (FirmwareImageLoading, AFileIsLoadedWhole)
{
    for (const size_t size : { size_t { 1 }, size_t { 1001 } })
    {
        SCOPED_TRACE (size);
        std::vector<uint8_t> bytes (size);

        // The first byte is 0x5A, so even the one-byte file differs from a zeroed buffer.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t> (i ^ 0x5A);

        const auto path = temporaryPath ("orvik-image-load.bin");
        writeFile (path, bytes);

        update::FirmwareImage image;
        ASSERT_EQ (image.load (path), update::FirmwareImage::LoadResult::loaded);
        // Must hold before the comparison below, which reads as many bytes from the image as the
        // file has and has no end for that side.
        ASSERT_EQ (image.size(), static_cast<int32_t> (size));
        EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), image.data()));

        image.clear();
        EXPECT_EQ (image.size(), 0);
        std::remove (path.c_str());
    }
}

TEST (FirmwareImageLoading, UnusableFilesAreRefusedAndLeaveNothingLoaded)
{
    const auto large = temporaryPath ("orvik-image-large.bin");
    const auto empty = temporaryPath ("orvik-image-empty.bin");

    // The stream is a temporary of the loop body and closes at once, leaving two files of length
    // 0. The large one gets its size later, from resize_file.
    for (const auto& path : { large, empty })
        std::ofstream file (path, std::ios::binary | std::ios::trunc);

    struct Case
    {
        const char* what;
        std::string path;
        std::uintmax_t sparseSize;
        update::FirmwareImage::LoadResult expected;
    };

    std::vector<Case> cases {
        { "missing", "/nonexistent/orvik.bin", 0, update::FirmwareImage::LoadResult::cannotOpen },
        { "2^28 bytes", large, std::uintmax_t { 1 } << 28, update::FirmwareImage::LoadResult::tooLarge },
        { "empty", empty, 0, update::FirmwareImage::LoadResult::empty },
    };

    // On Linux this file reports a larger size than a read yields, which gives a real short read.
    // Where the path does not exist the case is left out.
    const std::string shortFile = "/sys/devices/system/cpu/online";

    if (std::filesystem::exists (shortFile))
        cases.push_back ({ "short read", shortFile, 0, update::FirmwareImage::LoadResult::shortRead });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.sparseSize > 0)
            std::filesystem::resize_file (c.path, c.sparseSize);

        update::FirmwareImage image;
        EXPECT_EQ (image.load (c.path), c.expected);

        EXPECT_EQ (image.size(), 0);
    }

    std::remove (large.c_str());
    std::remove (empty.c_str());
}

//==============================================================================
TEST (FirmwareImageVersion, TheVersionIsReadFromBytes1032To1035)
{
    // 1036 bytes is the smallest size that holds bytes 1032 to 1035. The filler 0xEE would show up
    // as 238 if a neighbouring byte were read.
    std::vector<uint8_t> image (1036, 0xEE);
    image[1032] = 0x01;
    image[1033] = 0x0D;
    image[1034] = 0x00;
    image[1035] = 0xBD;

    EXPECT_EQ (update::FirmwareImage::readVersion (image.data(), image.size()), "1.13.0.189");
    // One byte less cuts off the last number, and the answer is then an empty text, not three
    // numbers.
    EXPECT_EQ (update::FirmwareImage::readVersion (image.data(), 1035), "");
    EXPECT_EQ (update::FirmwareImage::readVersion (nullptr, 0), "");
}

//==============================================================================
TEST (ImageGenerator, TheShippedImageShapeHasItsDocumentedLengths)
{
    imagetool::ImageRecipe recipe;
    recipe.size = 750941;
    recipe.version = { 1, 13, 0, 189 };
    recipe.seed = 7;
    const auto image = imagetool::generateImage (recipe);

    ASSERT_EQ (image.size(), 750941u);
    // 750941 is 4 * 187735 + 1, so the last byte lies outside the whole words and no checksum
    // covers it. This is its own check that the tail was filled.
    EXPECT_NE (image.back(), 0);
    EXPECT_EQ (update::FirmwareImage::readVersion (image.data(), image.size()), "1.13.0.189");

    const auto info = protocol::bootloader::FwInfo::fromBytes (image.data() + 1024);
    EXPECT_EQ (info.fwLength, 187735);
    EXPECT_EQ (750941 % 256, 93);

    // The checksum: every whole word outside the block at 1024-1115.
    uint32_t sum = 0;

    // The loop condition leaves out the odd last byte. Skipping 1024 to 1115 takes out 92 bytes,
    // or 23 words, so 187712 words are added, modulo 2^32.
    for (size_t offset = 0; offset + 4 <= image.size(); offset += 4)
        if (offset < 1024 || offset >= 1116)
            sum += wordAt (image, offset);

    EXPECT_EQ (static_cast<uint32_t> (info.checksum), sum);

    int32_t sectorWords = 0;
    uint32_t sectorSums = 0;

    for (auto& sector : info.sectors)
    {
        sectorWords += sector.length;
        sectorSums += static_cast<uint32_t> (sector.checksum);
    }

    // The sector lengths include the block's own 23 words, while the sector sums leave their
    // contents out, just as the total checksum does.
    EXPECT_EQ (sectorWords, info.fwLength);
    EXPECT_EQ (sectorSums, sum);
}

TEST (ImageGenerator, TheBlockCarriesTheGivenFieldsAndTheSameSeedGivesTheSameImage)
{
    imagetool::ImageRecipe recipe;
    recipe.size = 2000;
    recipe.version = { 2, 0, 1, 3 };
    recipe.btVersion = "12";
    recipe.deviceName = "ABCD";
    recipe.seed = 99;

    const auto image = imagetool::generateImage (recipe);
    // Equal recipes must give equal bytes, so a test can generate an image again instead of
    // keeping a copy.
    EXPECT_EQ (image, imagetool::generateImage (recipe));

    const auto info = protocol::bootloader::FwInfo::fromBytes (image.data() + 1024);
    EXPECT_EQ (protocol::bootloader::shortText (info.deviceName), "ABCD");
    EXPECT_EQ (info.btVersionText(), "12");
    EXPECT_EQ (info.mcuVersionText(), "2.0.1.3");
    EXPECT_EQ (info.fwLength, 500);
    EXPECT_EQ (static_cast<uint32_t> (info.checksum), update::FirmwareImage::checksum (image.data(), image.size()));

    recipe.seed = 100;
    EXPECT_NE (image, imagetool::generateImage (recipe));
}

TEST (ImageGenerator, ImagesTooSmallForTheBlockGetNone)
{
    imagetool::ImageRecipe recipe;
    recipe.version = { 9, 9, 9, 9 };
    recipe.size = 1115;
    const auto small = imagetool::generateImage (recipe);
    EXPECT_EQ (small.size(), 1115u);
    EXPECT_NE (small.back(), 0);
    // 1115 bytes still reach past the version's place at 1032, so a version text can be read. It
    // must come from filler, not from the recipe, because the block would end at 1116.
    EXPECT_NE (update::FirmwareImage::readVersion (small.data(), small.size()), "9.9.9.9");

    recipe.size = 1116;
    const auto exact = imagetool::generateImage (recipe);
    EXPECT_EQ (update::FirmwareImage::readVersion (exact.data(), exact.size()), "9.9.9.9");
}

TEST (ImageGenerator, VersionsParseOnlyAsFourNumbersUpTo255)
{
    // The refused texts cover a number over 255, too few and too many parts, a trailing dot, an
    // empty part, a sign, letters and no text.
    const std::pair<const char*, bool> cases[] = {
        { "1.13.0.189", true }, { "0.0.0.0", true }, { "255.255.255.255", true },
        { "256.0.0.0", false }, { "1.2.3", false }, { "1.2.3.4.", false }, { "1.2.3.4.5", false },
        { "a.b.c.d", false }, { "1..2.3", false }, { "-1.2.3.4", false }, { "", false },
    };

    for (auto& c : cases)
    {
        protocol::bootloader::FourBytes version {};
        EXPECT_EQ (imagetool::parseVersion (c.first, version), c.second) << c.first;
    }

    protocol::bootloader::FourBytes version {};
    ASSERT_TRUE (imagetool::parseVersion ("1.13.0.189", version));
    EXPECT_EQ (version, protocol::bootloader::FourBytes ({ 1, 13, 0, 189 }));
}

//==============================================================================
// A block counts only when it matches the image around it, as the amplifier's bootloader checks.
TEST (FirmwareImageBlock, OnlyABlockWhoseLengthAndChecksumMatchTheImageCounts)
{
    imagetool::ImageRecipe recipe;
    recipe.size = 3000;
    recipe.version = { 1, 13, 0, 189 };
    const auto good = imagetool::generateImage (recipe);

    // Byte 2000 is the lowest of its word, so flipping its lowest bit moves the sum by one while
    // the length stays right.
    auto changedOutside = good;
    changedOutside[2000] ^= 0x01;
    // Four bytes make one more word, 751 instead of 750, so the length in the block is wrong as
    // well as the checksum.
    auto longer = good;
    longer.push_back (0x5A);
    longer.push_back (0x5A);
    longer.push_back (0x5A);
    longer.push_back (0x5A);
    const std::vector<uint8_t> shortOfTheBlock (good.begin(), good.begin() + 1115);
    std::vector<uint8_t> text (3000, 'x');

    const struct
    {
        const char* what;
        // A reference, so the images above must outlive the table.
        const std::vector<uint8_t>& image;
        bool hasBlock;
        const char* unfitBecause;
    } cases[] = {
        { "generated", good, true, "" },
        { "a byte changed outside the block", changedOutside, false, "has no information block whose length and checksum match the image" },
        { "a word appended", longer, false, "has no information block whose length and checksum match the image" },
        { "ends inside the block", shortOfTheBlock, false, "has no information block whose length and checksum match the image" },
        { "text", text, false, "has no information block whose length and checksum match the image" },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.what);
        const auto block = update::FirmwareImage::informationBlock (each.image.data(), each.image.size());
        EXPECT_EQ (block.has_value(), each.hasBlock);
        EXPECT_EQ (update::FirmwareImage::whyUnfitToShip (each.image.data(), static_cast<int64_t> (each.image.size())), each.unfitBecause);

        if (block)
        {
            EXPECT_EQ (block->mcuVersionText(), "1.13.0.189");
            EXPECT_EQ (block->hardwareText(), "OGO1, device type 10");
        }
    }

    EXPECT_EQ (update::FirmwareImage::whyUnfitToShip (nullptr, 0), "is empty");
    // The size alone must decide: only 3000 bytes stand behind the pointer.
    EXPECT_EQ (update::FirmwareImage::whyUnwritable (good.data(), int64_t { 1 } << 28), "is too large (2^28 bytes or more)");
    EXPECT_EQ (update::FirmwareImage::whyUnwritable (good.data(), 3000), "");
}
