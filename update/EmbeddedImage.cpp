#include "update/EmbeddedImage.h"

#include "FirmwareBinaryData.h"
#include "update/FirmwareImage.h"

namespace embeddedimage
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
    return qm::FirmwareImage::readVersion (data(), static_cast<size_t> (size()));
}

qm::OperationResult check()
{
    const auto problem = qm::FirmwareImage::whyUnfitToShip (data(), size());

    if (problem.empty())
        return qm::OperationResult::success();

    return qm::OperationResult::failure (qm::ResultCode::imageUnusable, "The built-in firmware image " + problem);
}
} // namespace embeddedimage
