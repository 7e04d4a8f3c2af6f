#include "update/ImageToWrite.h"

#include <utility>

namespace update
{
namespace
{
    session::OperationResult unusable (std::string where, const std::string& why)
    {
        auto line = where + " " + why;
        return session::OperationResult::failure (session::ResultCode::imageUnusable, std::move (where), std::move (line));
    }
} // namespace

ImageToWrite::ImageToWrite (std::string filePath)
    : path (std::move (filePath)), fromFile (true)
{
}

ImageToWrite::ImageToWrite (const uint8_t* data, int32_t size)
    : fromFile (false), bytes (data), length (size)
{
}

session::OperationResult ImageToWrite::prepare()
{
    if (fromFile)
    {
        const auto result = loaded.load (path);

        if (result != FirmwareImage::LoadResult::loaded)
            return unusable ("Firmware image " + path, FirmwareImage::describe (result));

        // Points into loaded, so it holds only until loaded is cleared or filled again.
        bytes = loaded.data();
        length = loaded.size();
    }
    else if (const auto problem = FirmwareImage::whyUnwritable (bytes, length); ! problem.empty())
    {
        // Writing nothing and then starting the old flash contents is no update.
        return unusable ("Firmware image", problem);
    }

    informationBlock = FirmwareImage::informationBlock (bytes, static_cast<size_t> (length));
    return session::OperationResult::success();
}

void ImageToWrite::release()
{
    if (! fromFile)
        return;

    loaded.clear();
    // The pointer must go together with the freed bytes; the information block is kept.
    bytes = nullptr;
    length = 0;
}
} // namespace update
