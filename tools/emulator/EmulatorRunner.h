#pragma once

#include "tools/emulator/AmplifierModel.h"
#include "tools/emulator/BluetoothModule.h"
#include "tools/emulator/BluetoothModulePort.h"
#include "tools/emulator/EmulatorOptions.h"
#include "tools/emulator/MidiEndpoint.h"
#include "tools/emulator/TcpPorts.h"
#include "tools/emulator/Tracer.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace emulator
{
/** The emulator's single-threaded event loop: it polls the port sockets and a signal
    descriptor, feeds every received message to the amplifier model, sends its reactions,
    and carries out plugging and unplugging (timers, signals, faults).
*/
class EmulatorRunner
{
public:
    explicit EmulatorRunner (const EmulatorOptions& options);

    /** Runs until SIGTERM or SIGINT; returns the process exit status. */
    int run();

private:
    using Clock = std::chrono::steady_clock;

    void plug();
    void unplug();
    void traceWhereabouts();
    bool inUpdateMode() const;
    void handleSignals (int signalFd, bool& quit);

    /** Carries out every deadline that has passed (see deadlines). */
    void handleTimers();
    void handleMessage (const std::vector<uint8_t>& message);
    void handleModulePacket (const BluetoothModulePort::Packet& packet, bool viaTcp);

    /** Offers the Bluetooth module's endpoint exactly while the amplifier is in Bluetooth
        update mode (and the module is not made absent by a fault). */
    void updateModuleOffer();
    void saveFlash (const char* when);
    int nextTimeoutMs() const;

    EmulatorOptions options;
    AmplifierModel model;
    std::unique_ptr<MidiEndpoint> endpoint;
    MidiEndpoint& server;
    Tracer tracer;
    BluetoothModule module;
    BluetoothModulePort modulePort;
    TcpPorts tcpPorts; ///< the same ports over TCP (--tcp), for clients without Unix sockets
    bool moduleOfferFailed = false; ///< said once; tried again when the status next enters 2
    bool saveFailed = false;

    /** One deadline of the event loop: when it passes next (nothing: not armed) and what is
        done then. */
    struct Deadline
    {
        int firingRank;     ///< passed deadlines are carried out by rank, those of one rank in time order
        std::function<void (Clock::time_point now)> action; ///< called with at cleared; may arm it again
        std::optional<Clock::time_point> at {};
    };

    /** The deadlines, by the names they are armed with. */
    enum DeadlineName
    {
        chatter,       ///< next message of --chatter-at-chunk
        endlessSysex,  ///< next piece of --endless-sysex's message
        plugIn,        ///< --plug-after
        unplugOut,     ///< --unplug-after
        replug,        ///< end of a re-enumeration
        deadlineCount
    };

    /** Every deadline: the poll waits until the earliest, handleTimers carries out those that
        have passed. The repeating ones (chatter, then the endless message) go first, once each;
        then plugging and unplugging in time order, so --unplug-after 100 --plug-after 200 ends
        plugged. */
    std::array<Deadline, deadlineCount> deadlines;

    std::optional<Clock::time_point>& deadline (DeadlineName name) { return deadlines[name].at; }

    bool endlessSysexBegun = false;  ///< its F0 went out and was not dropped since

    /** Milliseconds between two messages of --chatter-at-chunk. */
    static constexpr int chatterIntervalMs = 100;

    /** Every endlessSysexIntervalMs, endlessSysexPieces pieces of endlessSysexPieceBytes each
        (2 MB/s). Pieces of the size the kernel's USB-MIDI driver hands over fit a receiver's
        sequencer input pool many at a time; 4096-byte events would fill it one by one. */
    static constexpr int endlessSysexIntervalMs = 2;
    static constexpr int endlessSysexPieces = 16;
    static constexpr int endlessSysexPieceBytes = 256;

    /** The pause after a listener's queue overflowed. The sequencer then drops everything queued
        for that listener; going on at full speed would overflow it again before a slow listener
        (a loaded machine) read anything, and the message would never grow on its side. */
    static constexpr int endlessSysexBackOffMs = 50;

    /** Sends the next pieces of --endless-sysex's message (not traced: it never ends); false
        when a listener could not take them. */
    bool sendEndlessSysexPiece();
};
} // namespace emulator
