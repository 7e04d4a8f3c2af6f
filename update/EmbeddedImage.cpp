#include "update/EmbeddedImage.h"

#include "FirmwareBinaryData.h"
#include "update/FirmwareImage.h"

namespace update
{
const uint8_t* data()
{
    return reinterpret_cast<const uint8_t*> (FirmwareBinaryData::orvik_go_mcu_firmware_bin);
}

int32_t size()
{
    return static_cast<int32_t> (FirmwareBinaryData::orvik_go_mcu_firmware_binSize);
}

std::string version()
{
    return update::FirmwareImage::readVersion (data(), static_cast<size_t> (size()));
}

session::OperationResult check()
{
    const auto problem = update::FirmwareImage::whyUnfitToShip (data(), size());

    if (problem.empty())
        return session::OperationResult::success();

    return session::OperationResult::failure (session::ResultCode::imageUnusable, "The built-in firmware image " + problem);
}
} // namespace update
