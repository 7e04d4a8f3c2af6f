#include "update/BluetoothDownloadState.h"

#include "platform/LineSink.h"
#include "update/vendor/LibraryEvents.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace update
{
BluetoothDownloadState bluetoothDownloadState;

namespace
{
/** Longest error text printed, in characters. */
constexpr size_t maxErrorTextLength = 255;

void endDownload (int32_t value, bool fromModule)
{
    // Only the first failure counts; a later end event changes nothing.
    int32_t expected = 0;

    if (! bluetoothDownloadState.result.compare_exchange_strong (expected, value))
        return;

    bluetoothDownloadState.resultFromModule = fromModule && value != 0;

    if (auto* listener = bluetoothDownloadState.listener.load())
        listener->onResult (value);

    // result is written before busy is cleared, so a waiter seeing 0 sees the final result.
    bluetoothDownloadState.busy = 0;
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
} // namespace

void BluetoothDownloadState::reset()
{
    listener = nullptr;
    busy = 0;
    deviceState = 0;
    result = 0;
    resultFromModule = false;
}

int onControllerEvent (int event, unsigned long second, unsigned int value, long)
{
    switch (static_cast<bluetoothfw::ControllerEvent> (event))
    {
        case bluetoothfw::ControllerEvent::moduleState:
            bluetoothDownloadState.deviceState = static_cast<int32_t> (value);
            break;

        case bluetoothfw::ControllerEvent::error:
        {
            // Narrowed to single bytes and cut to 255 characters.
            char text[maxErrorTextLength + 1] {};

            if (const auto* units = errorText (second, value))
                for (size_t i = 0; i < maxErrorTextLength && units[i] != 0; ++i)
                    text[i] = static_cast<char> (units[i] & 0xFF);

            platform::reportLine (std::string ("ERROR: ") + text);

            // The text's address says nothing; a fixed code of our own marks the failure.
            endDownload (BluetoothDownloadState::errorEventResult, false);
            break;
        }

        case bluetoothfw::ControllerEvent::progress:
            if (auto* listener = bluetoothDownloadState.listener.load())
                listener->onProgress (static_cast<int32_t> (value));
            break;

        case bluetoothfw::ControllerEvent::end:
            endDownload (static_cast<int32_t> (value), true);
            break;

        default:
            break;
    }

    return 0;
}
} // namespace update
