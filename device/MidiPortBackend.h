#pragma once

#include "device/DeviceId.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>

namespace device
{
class MidiInputPort;

/** Receives the messages of an opened MIDI input, on that input's own thread.

    A message arrives as its raw bytes, valid only during the call, so the receive path needs
    no allocation of its own.
*/
class MidiPortCallback
{
public:
    virtual ~MidiPortCallback() = default;

    virtual void handleIncomingMidiMessage (MidiInputPort* source, const uint8_t* data, int length) = 0;
};

/** The longest SysEx message taken from a port: far above the longest reply (a 1024-byte
    frame), far below what would strain memory. A longer one is dropped. */
constexpr int maxSysexMessageBytes = 64 * 1024;

/** An opened MIDI input port; closed when destroyed. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;

    /** Starts delivering messages to the callback. */
    virtual void start() = 0;

    /** Stops delivering messages. Safe to call from inside the callback. */
    virtual void stop() = 0;

    /** True once the port met a SysEx message longer than maxSysexMessageBytes: it dropped it
        and stopped listening, so that the system's assembly of it stops growing. The owner
        opens the port afresh (never from inside the callback). */
    virtual bool droppedOversizedSysex() const { return false; }
};

/** An opened MIDI output port; closed when destroyed. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    /** Sends one complete message (its raw bytes); returns once the system has taken it.
        False when the port is known to be gone. */
    virtual bool sendMessageNow (const uint8_t* data, int length) = 0;
};

/** The one place the updater reaches MIDI ports through: the system's ports, or the virtual
    ports of a folder. The device manager is given one and hands it to the discovery and the
    devices it opens.

    Ports are addressed by their position in the name lists. Port lists and opening are meant
    to run on the message thread; sending and stopping may run on any thread.
*/
class MidiPortBackend
{
public:
    virtual ~MidiPortBackend() = default;

    virtual juce::StringArray getInputNames() = 0;
    virtual juce::StringArray getOutputNames() = 0;

    /** The inputs with where their devices are plugged in, from one look at the system's list.
        The default knows no locations. */
    virtual PortList listInputs();

    /** The outputs, as listInputs(). */
    virtual PortList listOutputs();

    /** Opens input number index with callback as its receiver; null when it cannot be opened. */
    virtual std::unique_ptr<MidiInputPort> openInput (int index, MidiPortCallback* callback) = 0;

    /** Opens output number index; null when it cannot be opened. */
    virtual std::unique_ptr<MidiOutputPort> openOutput (int index) = 0;
};

/** The backend the environment asks for: the system's ports, unless the environment variable
    ORVIK_VIRTUAL_MIDI names a folder, in which case the virtual ports offered in that folder.
    The application makes one when it starts. */
std::unique_ptr<MidiPortBackend> makeMidiPortBackendFromEnvironment();

} // namespace device
