#pragma once

#include "session/OperationResult.h"
#include "update/BluetoothDownloadState.h"
#include "update/UpdateCallbacks.h"
#include "update/vendor/CProduction.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace update
{
/** The Bluetooth module's firmware file "ble_firmware.fw" the updater takes: the one in
    workingDirectory when there is one, else the one beside the executable in executableFolder
    when there is one, else the working directory's (so a missing file is named where it was
    looked for first). */
juce::File chooseBluetoothFirmwareFile (const juce::File& workingDirectory, const juce::File& executableFolder);

/** The full path of chooseBluetoothFirmwareFile for this process's working directory and
    executable. */
std::string bluetoothFirmwarePath();

/** The heap holder of the library object: either pointer may be null. */
using CProductionHolder = std::unique_ptr<std::unique_ptr<CProduction>>;

/** A holder with a new library object, for BluetoothFirmwareUpdater to take over. */
CProductionHolder newLibraryHolder();

/** Drives one Bluetooth module download through the vendor library.

    The caller has just put the amplifier into Bluetooth update mode and closed the MIDI
    connection; it sets a listener, then calls setFirmwareFile and download once each.

    The updater owns its download's state. From its construction (the library gets its event
    callback) until its library object is deleted, it is the current download
    (CurrentBluetoothDownload): the library's events go to it. One updater at a time.
*/
class BluetoothFirmwareUpdater
{
public:
    /** Takes over holder (left empty), initialises the library and removes the library's
        left-over temporary folder. sleep paces the download; tests pass their own. */
    explicit BluetoothFirmwareUpdater (CProductionHolder& holder, SleepFunction sleep = {});

    /** Deletes the library object, then the holder. */
    ~BluetoothFirmwareUpdater();

    BluetoothFirmwareUpdater (const BluetoothFirmwareUpdater&) = delete;
    BluetoothFirmwareUpdater& operator= (const BluetoothFirmwareUpdater&) = delete;

    /** Hands the file (UTF-8 path) to the library. Returns its version text (empty when the
        file carries none or there is no library object), or nothing when the library refused
        the file. */
    std::optional<std::string> setFirmwareFile (const std::string& path);

    /** Runs the download: 0 when it ended without failure, -1 without library object, -2 when
        the module did not report itself ready within moduleWaitMs, stillBusyResult (-7) when the
        library was still busy after endWaitMs, otherwise the failure code.

        The module may take a moment to appear after the amplifier switched modes: the wait for it
        looks every modulePollMs and ends as soon as it is ready; a search that has had
        searchRestartMs without finding it is started again. Blocks until the end event, at
        most about 36 s. */
    int32_t download();

    /** The result of a download that had not ended when the 30-second wait ran out. */
    static constexpr int32_t stillBusyResult = session::codeNumber (session::ResultCode::bluetoothStillBusy);

    /** The listener that hears the module's progress and result (null: nobody); it must
        outlive the updater, or be replaced before it goes. */
    void setListener (BluetoothDownloadListener* listener) { state.listener = listener; }

    /** The download's state as the library's events left it. */
    const BluetoothDownloadState& downloadState() const noexcept { return state; }

    /** Asked at each check of the wait for the module and of the wait for the end event
        whether to stop waiting; download then returns -2 when the module was not ready yet, else
        what was reported so far. */
    void setStopCheck (StopCheck check) { stopCheck = std::move (check); }

    /** Milliseconds: at most for the module after the switch, between two looks for it, from
        one start of the library's search to the next while it has not found the module (the
        library searches for up to 2.5 s), at most for the end event, and between two looks for
        that. */
    static constexpr int moduleWaitMs = 6000;
    static constexpr int modulePollMs = 50;
    static constexpr int searchRestartMs = 3000;
    static constexpr int endWaitMs = 30000;
    static constexpr int pollMs = 500;

private:
    /** Starts the library's search for the module and waits until the module is ready, the
        bound is over or a stop is requested; true when it is ready. */
    bool waitForModule (CProduction& library);

    BluetoothDownloadState state;
    CurrentBluetoothDownload current { state }; // after the state, before the library
    CProductionHolder holder;
    SleepFunction sleep;
    StopCheck stopCheck;
};
} // namespace update
