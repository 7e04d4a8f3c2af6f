#pragma once

#include <cstdint>

namespace update
{
/** Hears the course of a Bluetooth module download. Called on the vendor library's thread.
    The console prints what it hears, the window moves its progress bar. */
class BluetoothDownloadListener
{
public:
    virtual ~BluetoothDownloadListener() = default;

    /** The module reported percent (0 to 100) of the download done. */
    virtual void onProgress (int32_t percent) = 0;

    /** The download ended: 0 for success, anything else is a failure code. */
    virtual void onResult (int32_t result) = 0;
};
} // namespace update
