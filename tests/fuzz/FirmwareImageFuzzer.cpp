// Feeds arbitrary bytes as an MCU image file: loading, the version reader, the information
// block's length and checksum, and the test for a sound block.

#include "update/FirmwareImage.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Loaded from a file, as --path does; a memory file costs no disk.
    const auto fd = ::memfd_create ("orvik-image", MFD_CLOEXEC);

    if (fd < 0)
        return 0;

    if (size > 0 && ::write (fd, data, size) != static_cast<ssize_t> (size))
    {
        ::close (fd);
        return 0;
    }

    update::FirmwareImage image;
    const auto result = image.load ("/proc/self/fd/" + std::to_string (fd));
    ::close (fd);

    if (result == update::FirmwareImage::LoadResult::loaded
        && (image.size() != static_cast<int32_t> (size) || std::memcmp (image.data(), data, size) != 0))
        std::abort();

    if (result == update::FirmwareImage::LoadResult::empty && size != 0)
        std::abort();

    const auto version = update::FirmwareImage::readVersion (data, size);

    if (version.empty() != (size < update::FirmwareImage::versionOffset + 4))
        std::abort();

    (void) update::FirmwareImage::checksum (data, size);
    (void) update::FirmwareImage::wordLength (size);

    // A block counts only when it matches the image it sits in.
    if (const auto block = update::FirmwareImage::informationBlock (data, size))
        if (block->fwLength != update::FirmwareImage::wordLength (size) || ! update::FirmwareImage::whyUnfitToShip (data, static_cast<int64_t> (size)).empty())
            std::abort();

    return 0;
}
