#include "platform/NativeMidiInput.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform
{
namespace
{
    /** The inputs open now. A notification can come after its input was closed; the callback
        reaches only inputs in this list, and holds the lock while it does, so an input is not
        destroyed under it. start() takes the lock too, so a buffer is lent by one side only.
        Recursive, since the receiver may be called with it held and start the input again. */
    struct OpenInputs
    {
        std::recursive_mutex lock;
        std::vector<const void*> inputs;
    };

    OpenInputs& openInputs()
    {
        static OpenInputs inputs;
        return inputs;
    }

    int shortMessageLength (uint8_t status)
    {
        if (status == 0xF2)
            return 3;

        if (status == 0xF1 || status == 0xF3)
            return 2;

        if (status >= 0xF0)
            return 1;

        return (status & 0xE0) == 0xC0 ? 2 : 3; // program change and channel pressure carry one data byte
    }

    class WindowsMidiInput final : public NativeMidiInput
    {
    public:
        explicit WindowsMidiInput (NativeMidiInput::Receiver& inputReceiver) : receiver (inputReceiver) {}

        ~WindowsMidiInput() override
        {
            {
                std::lock_guard<std::recursive_mutex> guard (openInputs().lock);
                auto& inputs = openInputs().inputs;
                inputs.erase (std::remove (inputs.begin(), inputs.end(), this), inputs.end());
            }

            if (handle == nullptr)
                return;

            running = false;
            midiInReset (handle); // every buffer comes back

            for (auto& buffer : buffers)
                for (int attempt = 0; attempt < 10; ++attempt)
                    if (midiInUnprepareHeader (handle, &buffer.header, sizeof (MIDIHDR)) != MIDIERR_STILLPLAYING)
                        break;
                    else
                        Sleep (20);

            midiInClose (handle);
        }

        bool open (UINT deviceId)
        {
            {
                std::lock_guard<std::recursive_mutex> guard (openInputs().lock);
                openInputs().inputs.push_back (this);
            }

            HMIDIIN opened = nullptr;

            if (midiInOpen (&opened, deviceId, reinterpret_cast<DWORD_PTR> (&WindowsMidiInput::callback),
                            reinterpret_cast<DWORD_PTR> (this), CALLBACK_FUNCTION)
                != MMSYSERR_NOERROR)
                return false;

            {
                // The callback reads the handle under the lock; it may already be running.
                std::lock_guard<std::recursive_mutex> guard (openInputs().lock);
                handle = opened;
            }

            for (auto& buffer : buffers)
            {
                buffer.header = {};
                buffer.header.lpData = buffer.bytes.data();
                buffer.header.dwBufferLength = static_cast<DWORD> (buffer.bytes.size());

                if (midiInPrepareHeader (handle, &buffer.header, sizeof (MIDIHDR)) != MMSYSERR_NOERROR)
                    return false;
            }

            return true;
        }

        void start() override
        {
            {
                std::lock_guard<std::recursive_mutex> guard (openInputs().lock);

                if (running)
                    return;

                running = true;

                for (auto& buffer : buffers)
                    if ((buffer.header.dwFlags & MHDR_INQUEUE) == 0)
                        lend (buffer.header);
            }

            midiInStart (handle);
        }

        void stop() override
        {
            // Only stops handing data over, so it may be called from the receiver. Resetting the
            // device here would not do: Wine hands back the reset buffers by calling back on
            // this same thread, inside the reset. Full buffers are not lent again meanwhile; the
            // reset comes when the input is closed.
            running = false;
        }

    private:
        static void CALLBACK callback (HMIDIIN input, UINT message, DWORD_PTR instance, DWORD_PTR parameter, DWORD_PTR)
        {
            std::lock_guard<std::recursive_mutex> guard (openInputs().lock);
            const auto& inputs = openInputs().inputs;
            auto* self = reinterpret_cast<WindowsMidiInput*> (instance);

            if (std::find (inputs.begin(), inputs.end(), self) != inputs.end() && self->handle == input)
                self->handleNotification (message, parameter);
        }

        void handleNotification (UINT message, DWORD_PTR parameter)
        {
            if (! running)
                return;

            if (message == MIM_DATA)
            {
                const uint8_t bytes[3] = { static_cast<uint8_t> (parameter), static_cast<uint8_t> (parameter >> 8),
                                           static_cast<uint8_t> (parameter >> 16) };

                if (bytes[0] >= 0x80)
                    receiver.handleShortMessage (bytes, shortMessageLength (bytes[0]));

                return;
            }

            if (message != MIM_LONGDATA && message != MIM_LONGERROR)
                return;

            auto* header = reinterpret_cast<MIDIHDR*> (parameter);

            // A buffer handed back by a reset may be reported after start() lent it again.
            if ((header->dwFlags & MHDR_DONE) == 0 || (header->dwFlags & MHDR_INQUEUE) != 0)
                return;

            if (message == MIM_LONGERROR)
                receiver.handleSysexBroken();
            else if (header->dwBytesRecorded > 0)
                receiver.handleSysexPiece (reinterpret_cast<const uint8_t*> (header->lpData),
                                           static_cast<int> (header->dwBytesRecorded));

            lend (*header);
        }

        void lend (MIDIHDR& header)
        {
            header.dwBytesRecorded = 0;
            midiInAddBuffer (handle, &header, sizeof (MIDIHDR));
        }

        struct Buffer
        {
            MIDIHDR header {};
            std::array<char, 256> bytes {};
        };

        NativeMidiInput::Receiver& receiver;
        HMIDIIN handle = nullptr;
        std::atomic<bool> running { false };
        std::array<Buffer, 32> buffers;
    };
} // namespace

bool hasNativeMidiInput() { return true; }

std::unique_ptr<NativeMidiInput> openNativeMidiInput (int deviceIndex, NativeMidiInput::Receiver& receiver)
{
    if (deviceIndex < 0)
        return nullptr;

    auto input = std::make_unique<WindowsMidiInput> (receiver);
    return input->open (static_cast<UINT> (deviceIndex)) ? std::move (input) : nullptr;
}
} // namespace platform
