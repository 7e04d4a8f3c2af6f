#pragma once

#include "update/BluetoothDownloadListener.h"

#include <atomic>
#include <cstdint>

namespace app
{
/** Prints a Bluetooth module download's progress and result to standard output, for --bt. */
class BluetoothProgressToConsole : public update::BluetoothDownloadListener
{
public:
    /** Prints "BT update progress <percent>". */
    void onProgress (int32_t percent) override;

    /** Keeps the result and prints "BT firmware updated with result <result>". */
    void onResult (int32_t value) override;

    std::atomic<int32_t> result { 0 }; ///< the last result reported
};
} // namespace app
