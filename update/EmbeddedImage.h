#pragma once

#include "session/OperationResult.h"

#include <cstdint>
#include <string>

/** The MCU firmware image built into the updater: what the window's update writes. */
namespace update
{
/** Its first byte; valid for the whole process. */
const uint8_t* embeddedImageData();

/** Its length in bytes. */
int32_t embeddedImageSize();

/** Its firmware version as "a.b.c.d", read from its information block. */
std::string embeddedImageVersion();

/** ok when the image is fit to write; otherwise imageUnusable, with the line that says why as
    its reason. The window checks it at start, so a broken build never reaches an amplifier. */
session::OperationResult checkEmbeddedImage();
} // namespace update
