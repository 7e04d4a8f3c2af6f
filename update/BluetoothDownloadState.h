#pragma once

#include "session/OperationResult.h"
#include "update/BluetoothDownloadListener.h"

#include <atomic>
#include <cstdint>

namespace update
{
/** The process-wide state of the one Bluetooth download a process runs, shared between the
    library's thread (onControllerEvent) and the thread waiting in BluetoothFirmwareUpdater::download. */
struct BluetoothDownloadState
{
    std::atomic<BluetoothDownloadListener*> listener { nullptr }; ///< set by the caller beforehand
    std::atomic<int32_t> busy { 0 };        ///< 1 while a download runs
    std::atomic<int32_t> deviceState { 0 }; ///< value of the last module-state event (1 = ready)
    std::atomic<int32_t> result { 0 };      ///< first non-zero end result; 0 = no failure reported

    /** True when result is the value of the module's end event (9), the module's own code;
        false while it is 0 or one of ours (an error event, the 30-second wait). Set just after
        result, so it is read once the library is gone and its events have all been handled. */
    std::atomic<bool> resultFromModule { false };

    /** The result recorded for an error event (6): its text is reported, the download ends. */
    static constexpr int32_t errorEventResult = session::codeNumber (session::ResultCode::bluetoothErrorEvent);

    /** Back to the start state. Only tests call this: a process runs one download. */
    void reset();
};

/** The one download state of the process. */
extern BluetoothDownloadState bluetoothDownloadState;

/** The vendor library's event callback (see CProduction.h). An error event's text goes to
    platform::reportLine as "ERROR: <text>"; its address is the value, with the upper 32 bits in
    second where pointers are wider. Always returns 0. */
int onControllerEvent (int event, unsigned long second, unsigned int value, long fourth);
} // namespace update
