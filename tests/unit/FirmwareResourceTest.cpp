/*
 * Checks the firmware image built into the program, first through its raw bytes and then through
 * the functions the updater calls on it. The expected values belong to one particular image, so
 * replacing it means changing them together.
 */
#include "FirmwareBinaryData.h"
#include "session/Bootloader.h"
#include "update/EmbeddedImage.h"
#include "update/FirmwareImage.h"

#include <gtest/gtest.h>

namespace
{
const auto* embeddedImage() { return reinterpret_cast<const uint8_t*> (FirmwareBinaryData::orvik_go_mcu_firmware_bin); }
constexpr auto embeddedSize = static_cast<size_t> (FirmwareBinaryData::orvik_go_mcu_firmware_binSize);
} // namespace

TEST (EmbeddedFirmware, TheImageHasTheShippedSizeAndVersion)
{
    // A different size stops the build, before any test can run.
    static_assert (FirmwareBinaryData::orvik_go_mcu_firmware_binSize == 750941,
                   "the embedded image must be the shipped 750,941 bytes");

    EXPECT_EQ (update::FirmwareImage::readVersion (embeddedImage(), embeddedSize), "1.13.0.189");
}

TEST (EmbeddedFirmware, TheInformationBlockMatchesTheImage)
{
    const auto info = protocol::bootloader::FwInfo::fromBytes (embeddedImage() + update::FirmwareImage::infoBlockOffset);

    // Four times 187,735 is 750,940, one short of the image's 750,941 bytes. The last byte lies
    // beyond that product, and the final check requires it to be non-zero.
    EXPECT_EQ (info.fwLength, 187735);
    EXPECT_EQ (static_cast<uint32_t> (info.checksum), update::FirmwareImage::checksum (embeddedImage(), embeddedSize));
    EXPECT_NE (embeddedImage()[embeddedSize - 1], 0);
}

TEST (EmbeddedFirmware, TheWindowsStartCheckPassesItAndReadsItsHardware)
{
    EXPECT_TRUE (update::checkEmbeddedImage().succeeded()) << update::checkEmbeddedImage().reason;
    EXPECT_EQ (update::embeddedImageVersion(), "1.13.0.189");

    // The hardware every update checks the amplifier against.
    const auto block = update::FirmwareImage::informationBlock (update::embeddedImageData(), static_cast<size_t> (update::embeddedImageSize()));
    // Stops the test here if no block was found, since the next line dereferences it.
    ASSERT_TRUE (block.has_value());
    EXPECT_EQ (block->hardwareText(), "OGO1, device type 10");
}
