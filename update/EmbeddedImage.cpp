/*
 * Exposes the MCU image compiled into the updater as a pointer and a length, and derives its
 * version and fitness from those same bytes on every call, with nothing copied or cached.
 */
#include "update/EmbeddedImage.h"

#include "FirmwareBinaryData.h"
#include "update/FirmwareImage.h"

namespace update
{
const uint8_t* embeddedImageData()
{
    return reinterpret_cast<const uint8_t*> (FirmwareBinaryData::orvik_go_mcu_firmware_bin);
}

int32_t embeddedImageSize()
{
    return static_cast<int32_t> (FirmwareBinaryData::orvik_go_mcu_firmware_binSize);
}

std::string embeddedImageVersion()
{
    return update::FirmwareImage::readVersion (embeddedImageData(), static_cast<size_t> (embeddedImageSize()));
}

session::OperationResult checkEmbeddedImage()
{
    const auto problem = update::FirmwareImage::whyUnfitToShip (embeddedImageData(), embeddedImageSize());

    // An empty text means fit; otherwise it completes the sentence begun below.
    if (problem.empty())
        return session::OperationResult::success();

    return session::OperationResult::failure (session::ResultCode::imageUnusable, "The built-in firmware image",
                                              "The built-in firmware image " + problem);
}
} // namespace update
