#include "update/BleFirmwareUpdater.h"

#include "platform/Platform.h"
#include "ui/MainComponent.h"
#include "update/FolderRemoval.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

BleDownloadState bleDownloadState;

namespace
{
/** Longest error text printed, in characters. */
constexpr size_t maxErrorTextLength = 255;

void endDownload (int32_t value)
{
    // Only the first failure counts; a later end event changes nothing.
    int32_t expected = 0;

    if (! bleDownloadState.result.compare_exchange_strong (expected, value))
        return;

    if (auto* listener = bleDownloadState.listener.load())
        listener->onResult (value);

    // result is written before busy is cleared, so a waiter seeing 0 sees the final result.
    bleDownloadState.busy = 0;
}

/** The address of an error event's text. The library passes it in the value; where pointers
    are wider than the value (64-bit builds) only the fourth argument can hold it. */
const unsigned short* errorText (unsigned int value, long fourth)
{
    if constexpr (sizeof (void*) <= sizeof (unsigned int))
    {
        (void) fourth;
        return reinterpret_cast<const unsigned short*> (static_cast<uintptr_t> (value));
    }
    else if constexpr (sizeof (void*) <= sizeof (long))
    {
        (void) value;
        return reinterpret_cast<const unsigned short*> (static_cast<uintptr_t> (fourth));
    }
    else
    {
        (void) value;
        (void) fourth;
        return nullptr;
    }
}
} // namespace

void BleDownloadState::reset()
{
    listener = nullptr;
    busy = 0;
    deviceState = 0;
    result = 0;
}

int onControllerEvent (int event, unsigned long, unsigned int value, long fourth)
{
    switch (event)
    {
        case 1:
            bleDownloadState.deviceState = static_cast<int32_t> (value);
            break;

        case 6:
        {
            // Narrowed to single bytes and cut to 255 characters.
            char text[maxErrorTextLength + 1] {};

            if (const auto* units = errorText (value, fourth))
                for (size_t i = 0; i < maxErrorTextLength && units[i] != 0; ++i)
                    text[i] = static_cast<char> (units[i] & 0xFF);

            std::printf ("ERROR: %s\n", text);
            std::fflush (stdout);

            // The text's address says nothing; a fixed code of our own marks the failure.
            endDownload (BleDownloadState::errorEventResult);
            break;
        }

        case 7:
            if (auto* listener = bleDownloadState.listener.load())
                listener->onProgress (static_cast<int32_t> (value));
            break;

        case 9:
            endDownload (static_cast<int32_t> (value));
            break;

        default:
            break;
    }

    return 0;
}

int32_t mapBleProgress (int32_t percent, bool combinedUpdate)
{
    if (! combinedUpdate)
        return percent;

    return percent >= 80 ? (percent - 20) / 2 : percent / 2;
}

void AsnycBLEEventListener::onProgress (int32_t percent)
{
    const auto shown = mapBleProgress (percent, combinedUpdate);
    juce::Component::SafePointer<MainComponent> window (owner);

    juce::MessageManager::callAsync ([window, shown]
    {
        if (auto* component = window.getComponent())
            component->getProgressView().setProgress (shown / 100.0);
    });
}

void AsnycBLEEventListenerLog::onProgress (int32_t percent)
{
    std::cout << "BT update progress " << mapBleProgress (percent, combinedUpdate) << std::endl;
}

void AsnycBLEEventListenerLog::onResult (int32_t value)
{
    result = value;
    std::cout << "BT firmware updated with result " << value << std::endl;
}

std::string bleFirmwarePath()
{
    return platform::currentWorkingDirectory().getChildFile ("ble_firmware.fw").getFullPathName().toStdString();
}

//==============================================================================
BleFirmwareUpdater::BleFirmwareUpdater (CProductionHolder& callersHolder, SleepFunction sleepFunction)
    : holder (std::move (callersHolder)), sleep (std::move (sleepFunction))
{
    if (! sleep)
        sleep = [] (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); };

    if (holder != nullptr && *holder != nullptr)
        (*holder)->Initialize (1, onControllerEvent);

    // The library leaves its unpacked helpers in <temp>/lib/lib; remove them. Links are
    // removed as links, never followed, and nothing is deleted through a linked "lib". Where
    // the walk through folder descriptors exists, a folder swapped for a link while the
    // deletion runs cannot redirect it either.
    const auto temporary = platform::temporaryDirectory();

    if (! qm::removeFolderWithoutFollowingLinks (temporary.getFullPathName().toStdString(), "lib", "lib"))
    {
        const auto outer = temporary.getChildFile ("lib");
        const auto inner = outer.getChildFile ("lib");

        if (! outer.isSymbolicLink() && outer.isDirectory() && (inner.isSymbolicLink() || inner.exists()))
            inner.deleteRecursively (false);
    }
}

BleFirmwareUpdater::~BleFirmwareUpdater()
{
    if (holder != nullptr)
        holder->reset();

    holder.reset();
}

std::string BleFirmwareUpdater::setFirmwareFile (const std::string& path)
{
    if (holder == nullptr || *holder == nullptr)
        return {};

    const auto wide = platform::utf8ToUtf16 (path);
    std::vector<unsigned short> units (wide.begin(), wide.end());
    units.push_back (0);

    DS_FIRMWARE_INFO info {};

    if ((*holder)->SetFirmwareFile (units.data(), &info) < 0)
        return "-65535";

    std::string version;

    for (size_t i = 0; i < sizeof (info.version) / sizeof (info.version[0]) && info.version[i] != 0; ++i)
        version += static_cast<char> (info.version[i] & 0xFF);

    return version;
}

int32_t BleFirmwareUpdater::download()
{
    if (holder == nullptr || *holder == nullptr)
        return -1;

    auto& library = **holder;
    auto text = [] (const char16_t* value)
    {
        std::vector<unsigned short> units;

        for (; *value != 0; ++value)
            units.push_back (static_cast<unsigned short> (*value));

        units.push_back (0);
        return units;
    };

    const auto one = text (u"1");
    library.SetConfiguration (text (u"PRODUCTION").data(), one.data(), 0);
    library.SetConfiguration (text (u"FLASH_ERASE").data(), one.data(), 0);
    library.SetConfiguration (text (u"RESTART").data(), one.data(), 0);
    library.RefreshDevice (0x101);

    sleep (moduleWaitMs);

    if (bleDownloadState.deviceState != 1)
        return -2;

    const auto stopRequested = [this] { return stopCheck && stopCheck(); };

    if (stopRequested())
        return bleDownloadState.result;

    bleDownloadState.busy = 1;
    library.Download();

    for (int waited = 0; bleDownloadState.busy == 1 && waited < endWaitMs && ! stopRequested(); waited += pollMs)
        sleep (pollMs);

    // Still busy: nothing says the module has its new firmware, so this is no success. The
    // code is recorded like an end result, so a late end event changes nothing; an end that
    // came in at the last moment keeps its own result.
    if (bleDownloadState.busy == 1)
    {
        int32_t recorded = 0;

        if (bleDownloadState.result.compare_exchange_strong (recorded, stillBusyResult))
            return stillBusyResult;

        return recorded;
    }

    return bleDownloadState.result;
}
