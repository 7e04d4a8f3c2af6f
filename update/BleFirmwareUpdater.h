#pragma once

#include "update/vendor/CProduction.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class MainComponent;

/** Hears the course of a Bluetooth module download. Called on the vendor library's thread. */
class QmBLEDeviceEventListener
{
public:
    virtual ~QmBLEDeviceEventListener() = default;

    /** The module reported percent (0 to 100) of the download done. */
    virtual void onProgress (int32_t percent) = 0;

    /** The download ended: 0 for success, anything else is a failure code. */
    virtual void onResult (int32_t result) = 0;
};

/** The share of the progress bar a Bluetooth download fills: the percent itself, or, when an
    MCU update follows in the same run (combinedUpdate), about its first 40 %. */
int32_t mapBleProgress (int32_t percent, bool combinedUpdate);

/** Shows the download's progress on the window's progress bar. */
class AsnycBLEEventListener : public QmBLEDeviceEventListener
{
public:
    explicit AsnycBLEEventListener (MainComponent* ownerComponent) : owner (ownerComponent) {}

    /** Posts the mapped progress to the owner's progress view; never blocks. */
    void onProgress (int32_t percent) override;
    void onResult (int32_t value) override { result = value; }

    MainComponent* owner;
    bool combinedUpdate = false;       ///< an MCU update follows in the same run
    std::atomic<int32_t> result { 0 }; ///< the last result reported
};

/** Prints the download's progress and result to standard output (console mode). */
class AsnycBLEEventListenerLog : public QmBLEDeviceEventListener
{
public:
    AsnycBLEEventListenerLog() = default;

    /** Prints "BT update progress <v>". */
    void onProgress (int32_t percent) override;

    /** Keeps the result and prints "BT firmware updated with result <result>". */
    void onResult (int32_t value) override;

    MainComponent* owner = nullptr;    ///< always null: there is no window
    bool combinedUpdate = false;
    std::atomic<int32_t> result { 0 };
};

/** The process-wide state of the one Bluetooth download a process runs, shared between the
    library's thread (onControllerEvent) and the thread waiting in BleFirmwareUpdater::download. */
struct BleDownloadState
{
    std::atomic<QmBLEDeviceEventListener*> listener { nullptr }; ///< set by the caller beforehand
    std::atomic<int32_t> busy { 0 };        ///< 1 while a download runs
    std::atomic<int32_t> deviceState { 0 }; ///< value of the last module-state event (1 = ready)
    std::atomic<int32_t> result { 0 };      ///< first non-zero end result; 0 = no failure reported

    /** The result recorded for an error event (6): its text is printed, the download ends. */
    static constexpr int32_t errorEventResult = -6;

    /** Back to the start state. Only tests call this: a process runs one download. */
    void reset();
};

/** The one download state of the process. */
extern BleDownloadState bleDownloadState;

/** The vendor library's event callback (see CProduction.h). Always returns 0. */
int onControllerEvent (int event, unsigned long, unsigned int value, long fourth);

/** "ble_firmware.fw" in the process's current working directory. */
std::string bleFirmwarePath();

/** The heap holder of the library object: either pointer may be null. */
using CProductionHolder = std::unique_ptr<std::unique_ptr<CProduction>>;

/** Drives one Bluetooth module download through the vendor library.

    The caller has already put the amplifier into Bluetooth update mode and closed the MIDI
    connection; it registers a listener in bleDownloadState, then calls setFirmwareFile and
    download once each.
*/
class BleFirmwareUpdater
{
public:
    /** Sleeps the calling thread for the given milliseconds; tests pass their own. */
    using SleepFunction = std::function<void (int milliseconds)>;

    /** Takes over holder (left empty), initialises the library and removes the library's
        left-over temporary folder. */
    explicit BleFirmwareUpdater (CProductionHolder& holder, SleepFunction sleep = {});

    /** Deletes the library object, then the holder. */
    ~BleFirmwareUpdater();

    BleFirmwareUpdater (const BleFirmwareUpdater&) = delete;
    BleFirmwareUpdater& operator= (const BleFirmwareUpdater&) = delete;

    /** Hands the file (UTF-8 path) to the library. Returns its version text, "-65535" when the
        library refused the file, or an empty text when there is no library object. */
    std::string setFirmwareFile (const std::string& path);

    /** Runs the download: 0 when it ended without failure, -1 without library object, -2 when
        the module did not answer within 3 s, stillBusyResult (-7) when the library was still
        busy after 30 s, otherwise the failure code. Blocks 3 to ~33 s. */
    int32_t download();

    /** The result of a download that had not ended when the 30-second wait ran out. */
    static constexpr int32_t stillBusyResult = -7;

    /** Asked at each 500 ms check of the wait for the end event (and when the module wait is
        over) whether to stop waiting; download then returns what was reported so far. */
    void setStopCheck (std::function<bool()> check) { stopCheck = std::move (check); }

    /** Milliseconds waited for the module after RefreshDevice, and at most for the end event. */
    static constexpr int moduleWaitMs = 3000;
    static constexpr int endWaitMs = 30000;
    static constexpr int pollMs = 500;

private:
    CProductionHolder holder;
    SleepFunction sleep;
    std::function<bool()> stopCheck;
};
