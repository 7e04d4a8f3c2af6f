#pragma once

#include <cstdint>
#include <memory>

namespace platform
{
/** A MIDI input that the updater reads from the system's MIDI service itself, where the
    framework's own reader can lose messages.

    Windows' multimedia MIDI service fills input buffers that the program lends it, and then
    tells the program in a callback which buffer is full. The framework's reader lends back every
    full buffer whenever it is told about any one of them. A driver that fills buffers on one
    thread and tells the program on another (Wine's ALSA MIDI driver does) can then have a full
    buffer lent back, and emptied, before the program was told about it: when two replies arrive
    close together, the second is lost. This reader lends back only the buffer it was told about,
    once it has read it.
*/
class NativeMidiInput
{
public:
    /** Told what arrives, on the system's own thread; it may stop or start the input. */
    class Receiver
    {
    public:
        virtual ~Receiver() = default;

        /** A message of one to three bytes: a status byte and its data bytes. */
        virtual void handleShortMessage (const uint8_t* data, int length) = 0;

        /** The next piece of SysEx data, in order. A message starts with F0, ends with F7 and
            may span pieces. */
        virtual void handleSysexPiece (const uint8_t* data, int length) = 0;

        /** The system broke a SysEx message off: what came of it so far is void. */
        virtual void handleSysexBroken() = 0;
    };

    virtual ~NativeMidiInput() = default;

    /** Starts handing over what arrives. */
    virtual void start() = 0;

    /** Stops handing over what arrives, until start(); safe to call from the receiver. */
    virtual void stop() = 0;
};

/** True where the updater reads system MIDI inputs itself (Windows); elsewhere the framework's
    reader is used. */
bool hasNativeMidiInput();

/** Opens the MIDI input at deviceIndex, its position in the system's own list (the order in
    which the framework lists the inputs too). Returns nullptr when it cannot be opened, and
    wherever hasNativeMidiInput() is false. The receiver must outlive the input. */
std::unique_ptr<NativeMidiInput> openNativeMidiInput (int deviceIndex, NativeMidiInput::Receiver& receiver);
} // namespace platform
