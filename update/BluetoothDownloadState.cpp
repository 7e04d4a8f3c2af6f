#include "update/BluetoothDownloadState.h"

#include "platform/LineSink.h"
#include "update/vendor/LibraryEvents.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace update
{
namespace
{
/** Longest error text printed, in characters. */
constexpr size_t maxErrorTextLength = 255;

/** The download the library's events go to, and the lock it is set, cleared and used under. */
std::mutex currentDownloadMutex;
BluetoothDownloadState* currentDownload = nullptr;

void endDownload (BluetoothDownloadState& state, int32_t value, bool fromModule)
{
    // Only the first failure counts; a later end event changes nothing.
    int32_t expected = 0;

    if (! state.result.compare_exchange_strong (expected, value))
        return;

    state.resultFromModule = fromModule && value != 0;

    if (auto* listener = state.listener.load())
        listener->onResult (value);

    // result is written before busy is cleared, so a waiter seeing 0 sees the final result.
    state.busy = 0;
}

/** The address of an error event's text. The library passes it in the value; where pointers
    are wider than the value's 32 bits (64-bit builds), the second argument carries the upper
    half. That argument is an unsigned long, 32 bits wide on 64-bit Windows and 64 on Linux, so
    it is the one that reaches every 64-bit build whole; the fourth, a long, does not. */
const unsigned short* errorText (unsigned long upperHalf, unsigned int value)
{
    auto address = static_cast<uintptr_t> (value);

    if constexpr (sizeof (uintptr_t) > sizeof (uint32_t))
        address |= static_cast<uintptr_t> (upperHalf & 0xFFFFFFFFul) << 32;
    else
        (void) upperHalf;

    return reinterpret_cast<const unsigned short*> (address);
}

/** Reports an error event's text, narrowed to single bytes and cut to 255 characters. */
void reportErrorText (unsigned long second, unsigned int value)
{
    char text[maxErrorTextLength + 1] {};

    if (const auto* units = errorText (second, value))
        for (size_t i = 0; i < maxErrorTextLength && units[i] != 0; ++i)
            text[i] = static_cast<char> (units[i] & 0xFF);

    platform::reportLine (std::string ("ERROR: ") + text);
}
} // namespace

void BluetoothDownloadState::handleEvent (int event, unsigned int value)
{
    switch (static_cast<bluetoothfw::ControllerEvent> (event))
    {
        case bluetoothfw::ControllerEvent::moduleState:
            deviceState = static_cast<int32_t> (value);
            break;

        case bluetoothfw::ControllerEvent::error:
            // The text's address says nothing; a fixed code of our own marks the failure.
            endDownload (*this, errorEventResult, false);
            break;

        case bluetoothfw::ControllerEvent::progress:
            if (auto* current = listener.load())
                current->onProgress (static_cast<int32_t> (value));
            break;

        case bluetoothfw::ControllerEvent::end:
            endDownload (*this, static_cast<int32_t> (value), true);
            break;

        default:
            break;
    }
}

//==============================================================================
CurrentBluetoothDownload::CurrentBluetoothDownload (BluetoothDownloadState& download) : state (download)
{
    const std::lock_guard<std::mutex> lock (currentDownloadMutex);
    currentDownload = &state;
}

CurrentBluetoothDownload::~CurrentBluetoothDownload()
{
    const std::lock_guard<std::mutex> lock (currentDownloadMutex);

    if (currentDownload == &state)
        currentDownload = nullptr;
}

int onControllerEvent (int event, unsigned long second, unsigned int value, long)
{
    if (static_cast<bluetoothfw::ControllerEvent> (event) == bluetoothfw::ControllerEvent::error)
        reportErrorText (second, value);

    const std::lock_guard<std::mutex> lock (currentDownloadMutex);

    if (currentDownload != nullptr)
        currentDownload->handleEvent (event, value);

    return 0;
}
} // namespace update
