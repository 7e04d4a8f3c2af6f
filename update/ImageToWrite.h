#pragma once

#include "protocol/BootloaderMessages.h"
#include "session/OperationResult.h"
#include "update/FirmwareImage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace update
{
/** The image one MCU update writes: the caller's bytes, or a file read whole for the run,
    checked before anything is sent to the amplifier, with its information block when it
    carries a sound one.
*/
class ImageToWrite
{
public:
    /** The file at path, read by prepare. */
    explicit ImageToWrite (std::string path);

    /** size bytes at data, which the caller keeps alive while the image is written. */
    ImageToWrite (const uint8_t* data, int32_t size);

    /** Reads the file (for a file image) and checks that the bytes can be written at all.
        Code 15 with context "Firmware image[ <path>]" and a reason saying why ("Firmware image
        <path> cannot be opened", "Firmware image is empty") otherwise. */
    session::OperationResult prepare();

    /** Frees the bytes prepare read from a file; the caller's bytes stay the caller's. */
    void release();

    bool readsFile() const noexcept { return fromFile; }
    const uint8_t* data() const noexcept { return bytes; }
    int32_t size() const noexcept { return length; }

    /** The image's sound information block, known after prepare; empty without one. */
    const std::optional<protocol::bootloader::FwInfo>& block() const noexcept { return informationBlock; }

private:
    std::string path;
    bool fromFile;
    FirmwareImage loaded;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    std::optional<protocol::bootloader::FwInfo> informationBlock;
};
} // namespace update
