#pragma once

#include "ui/states/StateCompletion.h"
#include "update/QmBLEDeviceEventListener.h"

#include <atomic>
#include <cstdint>

/** Moves the update screen's progress bar with a Bluetooth module download. Its reports are
    bound to the update state that made it, so a report that arrives after that state has gone
    changes nothing. */
class BluetoothProgressToWindow : public QmBLEDeviceEventListener
{
public:
    /** completion: the update state's binding to the window (bound to nothing: shows nothing). */
    explicit BluetoothProgressToWindow (StateCompletion completion) : window (std::move (completion)) {}

    /** Posts the mapped progress to the window's progress view; never blocks. */
    void onProgress (int32_t percent) override;
    void onResult (int32_t value) override { result = value; }

    std::atomic<bool> combinedUpdate { false }; ///< an MCU update follows in the same run
    std::atomic<int32_t> result { 0 };          ///< the last result reported

private:
    StateCompletion window;
};
