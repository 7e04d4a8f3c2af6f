#pragma once

#include "session/OperationResult.h"
#include "update/BluetoothDownloadListener.h"

#include <atomic>
#include <cstdint>

namespace update
{
/** The state of one Bluetooth download, shared between the library's thread (its events) and
    the thread waiting in BluetoothFirmwareUpdater::download. The updater running the download
    owns it. */
struct BluetoothDownloadState
{
    std::atomic<BluetoothDownloadListener*> listener { nullptr }; ///< hears progress and the result; may be null
    std::atomic<int32_t> busy { 0 };        ///< 1 while a download runs
    std::atomic<int32_t> deviceState { 0 }; ///< value of the last module-state event (1 = ready)
    std::atomic<int32_t> result { 0 };      ///< first non-zero end result; 0 = no failure reported

    /** True when result is the value of the module's end event (9), the module's own code;
        false while it is 0 or one of ours (an error event, the 30-second wait). Set just after
        result, so it is read once the library is gone and its events have all been handled. */
    std::atomic<bool> resultFromModule { false };

    /** The result recorded for an error event (6): its text is reported, the download ends. */
    static constexpr int32_t errorEventResult = session::codeNumber (session::ResultCode::bluetoothErrorEvent);

    /** Takes one library event (see onControllerEvent) for this download. */
    void handleEvent (int event, unsigned int value);
};

/** Makes a download state the one the library's events go to, for this object's lifetime.

    The library's callback carries no context of its own, so the process keeps one pointer to
    the download in progress. It is set and cleared under a lock, and each event is handled
    under that lock, so clearing it waits for an event being handled and no event reaches a
    state that is gone. The listener an event calls must therefore never wait for the thread
    that clears it. Only one download runs at a time; a later registration replaces an
    earlier one, and clearing leaves a later one in place.
*/
class CurrentBluetoothDownload
{
public:
    explicit CurrentBluetoothDownload (BluetoothDownloadState& download);
    ~CurrentBluetoothDownload();

    CurrentBluetoothDownload (const CurrentBluetoothDownload&) = delete;
    CurrentBluetoothDownload& operator= (const CurrentBluetoothDownload&) = delete;

private:
    BluetoothDownloadState& state;
};

/** The vendor library's event callback (see CProduction.h): hands the event to the download in
    progress, if any. An error event's text goes to platform::reportLine as "ERROR: <text>"
    (also without a download in progress); its address is the value, with the upper 32 bits in
    second where pointers are wider. Always returns 0. */
int onControllerEvent (int event, unsigned long second, unsigned int value, long fourth);
} // namespace update
