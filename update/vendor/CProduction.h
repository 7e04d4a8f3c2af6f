#pragma once

/** The Bluetooth module vendor's download library.

    This header is the interface of the vendor's library (Controller.dll). Unless a build links
    that library, the project's stand-in (CProduction.cpp) implements the same class on every
    platform: it finds the virtual amplifier's Bluetooth module and streams "ble_firmware.fw" to
    it (docs/bluetooth-firmware.md).

    Texts are zero-terminated UTF-16 code units. The library reports the course of a download
    through the event callback given to Initialize, from its own thread (bluetoothfw::ControllerEvent
    in vendor/LibraryEvents.h names the events):
    - event 1: module state; value 1 = the module answered and is ready for a download;
    - event 6: error; the text's address is passed (see onControllerEvent);
    - event 7: progress; value = percent, 0 to 100;
    - event 9: end; value 0 = success, anything else = failure code.
*/

/** What SetFirmwareFile tells about a firmware file: 580 bytes, the version text at 448. */
struct DS_FIRMWARE_INFO
{
    unsigned char reserved[448];   ///< library-internal; not read by the updater
    unsigned short version[66];    ///< firmware version of the file, zero-terminated UTF-16
};

static_assert (sizeof (DS_FIRMWARE_INFO) == 580, "DS_FIRMWARE_INFO must keep the library's layout");

/** The event callback: (event, second argument, value, fourth argument) -> 0. An error event
    (6) passes its text's address in the value, with the upper 32 bits in the second argument
    where pointers are wider than 32 bits. */
using ControllerEventCallback = int (*) (int, unsigned long, unsigned int, long);

#include <memory>

class CProductionImpl;

/** One download session of the vendor library. */
class CProduction
{
public:
    CProduction();
    virtual ~CProduction();

    CProduction (const CProduction&) = delete;
    CProduction& operator= (const CProduction&) = delete;

    /** Prepares the library and sets the event callback. Returns 0. */
    int Initialize (unsigned int mode, int (*callback) (int, unsigned long, unsigned int, long));

    /** Reads and checks the firmware file; fills info's version text. Negative when the file
        is missing, truncated or corrupt. */
    int SetFirmwareFile (const unsigned short* path, DS_FIRMWARE_INFO* info);

    /** Sets one download option, e.g. "RESTART" = "1". */
    void SetConfiguration (const unsigned short* key, const unsigned short* value, int flags);

    /** Looks for the module in the background; reports event 1 with value 1 when it answers. */
    void RefreshDevice (unsigned int mask);

    /** Starts the download in the background; its course is reported by events 7, 6 and 9. */
    int Download();

private:
    std::unique_ptr<CProductionImpl> impl;
};
