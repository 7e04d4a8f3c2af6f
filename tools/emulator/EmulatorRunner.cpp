/*
 * Runs the emulated amplifier as a single poll loop that waits on signals, MIDI traffic, Bluetooth
 * module sockets and the nearest deadline. Each received MIDI message goes to the model, whose
 * reaction says what to send back and whether to unplug, re-enumerate, save the flash or start a
 * timed stream. Output goes to the MIDI server and the TCP ports alike, and the two are plugged
 * and unplugged together. The model's status decides whether the module is offered, so the offer
 * is checked again after messages have been handled. Within a pass the order is messages, module
 * packets, signals, then timers, because the later steps can change the sockets that the poll
 * entries describe.
 */
#include "tools/emulator/EmulatorRunner.h"

#include "protocol/Definitions.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace emulator
{
namespace
{
    void printError (const std::string& message)
    {
        std::fprintf (stderr, "orvik-go-emulator: %s\n", message.c_str());
        std::fflush (stderr);
    }

    /** Takes the signals over as readable events, so the poll loop handles them in turn. */
    int openSignalDescriptor()
    {
        // A client that vanishes mid-send must not kill the amplifier.
        std::signal (SIGPIPE, SIG_IGN);

        // The signals must be blocked before signalfd can deliver them; otherwise their default
        // action would still run, and SIGTERM would end the process before the flash is saved.
        // Both failure paths return a negative value with errno set, which run() prints.
        sigset_t signals;
        sigemptyset (&signals);

        for (auto number : { SIGTERM, SIGINT, SIGUSR1, SIGUSR2 })
            sigaddset (&signals, number);

        if (sigprocmask (SIG_BLOCK, &signals, nullptr) != 0)
            return -1;

        // Non-blocking, because handleSignals reads until nothing is left and would otherwise hang
        // on the last read.
        return signalfd (-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    }
} // namespace

// Each deadlines entry pairs a firing rank with an action, and does nothing until its time is set.
// The actions capture this, so they are tied to this very object. Entries are looked up by
// position, so a new one must go in the same place here and in DeadlineName.
EmulatorRunner::EmulatorRunner (const EmulatorOptions& emulatorOptions)
    : options (emulatorOptions),
      model (emulatorOptions),
      endpoint (makeMidiEndpoint (emulatorOptions)),
      server (*endpoint),
      tracer (emulatorOptions.trace),
      module (emulatorOptions.faults),
      modulePort (emulatorOptions.folder, emulatorOptions.portName),
      tcpPorts (emulatorOptions.tcpFolder, emulatorOptions.portName),
      // In the order of DeadlineName.
      deadlines { {
          // chatter: goes on until the next message arrives (or the amplifier is unplugged).
          { 0, [this] (Clock::time_point now)
            {
                // handleTimers clears a deadline before running its action, so a repeating action
                // has to arm itself again. This happens even while unplugged, when the tick passes
                // without sending.
                deadline (chatter) = now + std::chrono::milliseconds (chatterIntervalMs);

                if (server.isPlugged())
                {
                    const auto message = model.chatterMessage();
                    tracer.sent (message.data(), message.size());
                    server.send (message.data(), static_cast<int> (message.size()));
                    tcpPorts.send (message.data(), message.size());
                }
            } },
          // endlessSysex: goes on whatever arrives, for as long as the emulator runs.
          { 1, [this] (Clock::time_point now)
            {
                // The outcome selects the wait: the normal interval after a full burst, the
                // back-off interval when the listener's queue had no room.
                const auto taken = sendEndlessSysexPiece();
                deadline (endlessSysex) = now + std::chrono::milliseconds (taken ? endlessSysexIntervalMs : endlessSysexBackOffMs);
            } },
          { 2, [this] (Clock::time_point) { plug(); } },   // plugIn
          { 2, [this] (Clock::time_point) { unplug(); } }, // unplugOut
          { 2, [this] (Clock::time_point) { plug(); } },   // replug
      } }
{
}

int EmulatorRunner::run()
{
    const auto signalFd = openSignalDescriptor();

    if (signalFd < 0)
    {
        printError (std::string ("cannot take over signals: ") + std::strerror (errno));
        return 1;
    }

    // Both delays count from this one moment, not from each other: 500 for --plug-after and 2000
    // for --unplug-after give about 1500 ms plugged in.
    const auto start = Clock::now();

    if (options.plugAfterMs)
        deadline (plugIn) = start + std::chrono::milliseconds (*options.plugAfterMs);

    if (options.unplugAfterMs)
        deadline (unplugOut) = start + std::chrono::milliseconds (*options.unplugAfterMs);

    if (! options.startUnplugged)
    {
        std::string error;
        server.presentInUpdateMode (inUpdateMode());

        // A failure here ends the program with exit code 1, whereas a failure in a later plug() is
        // printed and the loop goes on.
        if (! server.plug (error) || ! tcpPorts.plug (error))
        {
            printError (error);
            ::close (signalFd);
            return 1;
        }

        tracer.plugChanged (true);
        traceWhereabouts();
    }

    updateModuleOffer(); // --status 2 starts in Bluetooth update mode

    bool quit = false;
    std::vector<pollfd> fds;

    while (! quit)
    {
        // Rebuilt on every pass, since plugging and module offers change which sockets exist. The
        // signal descriptor goes in first because the check after the packets reads fds[0].
        fds.clear();
        fds.push_back ({ signalFd, POLLIN, 0 });
        server.appendPollFds (fds);
        modulePort.appendPollFds (fds);
        tcpPorts.appendPollFds (fds);

        if (::poll (fds.data(), fds.size(), nextTimeoutMs()) < 0)
        {
            if (errno == EINTR)
                continue;

            printError (std::string ("poll failed: ") + std::strerror (errno));
            break;
        }

        // Messages first: signals and timers may unplug, which invalidates the poll entries.
        for (const auto& message : server.serviceReady (fds))
        {
            if (! server.isPlugged())
                break; // unplugged by an earlier message: the rest went with the connection

            handleMessage (message);
        }

        for (const auto& message : tcpPorts.serviceMidi (fds))
        {
            if (! tcpPorts.isPlugged())
                break;

            handleMessage (message);
        }

        // The module's entries are still valid: only updateModuleOffer changes its sockets.
        for (const auto& packet : modulePort.serviceReady (fds))
            handleModulePacket (packet, false);

        for (const auto& packet : tcpPorts.serviceModule (fds))
            handleModulePacket (packet, true);

        // A message handled above may have changed the model's status, so the offer is brought
        // into line before the next poll.
        updateModuleOffer();

        if ((fds[0].revents & POLLIN) != 0)
            handleSignals (signalFd, quit);

        handleTimers();
    }

    unplug();
    modulePort.withdraw();
    tcpPorts.withdrawModule();
    ::close (signalFd);
    saveFlash ("on exit");
    // saveFailed stays set once a save has failed, so a failed save after an update gives exit
    // code 1 even if the one on exit works.
    return saveFailed ? 1 : 0;
}

void EmulatorRunner::plug()
{
    if (server.isPlugged())
        return;

    std::string error;
    // Set before plugging, so that the mode is already settled when the ports appear.
    server.presentInUpdateMode (inUpdateMode());

    if (server.plug (error) && tcpPorts.plug (error))
    {
        tracer.plugChanged (true);
        traceWhereabouts();
    }
    else
    {
        printError (error);
    }
}

bool EmulatorRunner::inUpdateMode() const
{
    return model.status() == protocol::byteOf (protocol::FwStatus::updateMode);
}

void EmulatorRunner::traceWhereabouts()
{
    if (const auto where = server.whereabouts(); ! where.empty())
        tracer.note (where);
}

// Does nothing when already unplugged, so callers need not check first. Deadlines are left alone;
// a caller that wants to stop a pending come-back resets replug itself.
void EmulatorRunner::unplug()
{
    if (! server.isPlugged())
        return;

    server.unplug();
    tcpPorts.unplug();
    tracer.plugChanged (false);
}

void EmulatorRunner::handleSignals (int signalFd, bool& quit)
{
    signalfd_siginfo info {};

    // One wake-up may stand for several different signals, so the descriptor is drained. Repeats
    // of the same signal that are still pending arrive as one.
    while (::read (signalFd, &info, sizeof (info)) == static_cast<ssize_t> (sizeof (info)))
    {
        switch (info.ssi_signo)
        {
            case SIGTERM:
            case SIGINT:
                quit = true;
                break;

            case SIGUSR1:
                deadline (replug).reset(); // an explicit unplug also cancels a pending come-back
                unplug();
                break;

            case SIGUSR2:
                deadline (replug).reset();
                plug();
                break;

            default:
                break;
        }
    }
}

// Runs everything that is due, lowest firing rank first and the earlier time first within a rank.
// With now at 130, chatter due at 120, plugIn at 100 and unplugOut at 50, the order is chatter,
// unplugOut, plugIn. Plug changes that fell due during a delay are thus replayed in their proper
// sequence.
void EmulatorRunner::handleTimers()
{
    const auto now = Clock::now();

    // Each action may arm deadlines again, but never one that has passed already.
    for (;;)
    {
        Deadline* next = nullptr;

        for (auto& each : deadlines)
            if (each.at && *each.at <= now
                && (next == nullptr || each.firingRank < next->firingRank
                    || (each.firingRank == next->firingRank && *each.at < *next->at)))
                next = &each;

        if (next == nullptr)
            return;

        // Cleared before the action runs; clearing it afterwards would wipe out the time a
        // repeating action has just set.
        next->at.reset();
        next->action (now);
    }
}

// Returns false only when the server could not take a piece, which ends the burst early. Being
// unplugged counts as success, so the normal interval applies.
bool EmulatorRunner::sendEndlessSysexPiece()
{
    if (! server.isPlugged())
        return true;

    // Data bytes only, the first piece opened by F0; no F7 ever comes.
    std::vector<uint8_t> piece (static_cast<size_t> (endlessSysexPieceBytes), 0x55);

    for (int i = 0; i < endlessSysexPieces; ++i)
    {
        // The same buffer serves the whole burst, so its first byte is set back to a data byte
        // after the piece that carried F0.
        piece.front() = endlessSysexBegun ? 0x55 : protocol::sysex::start;
        endlessSysexBegun = true;
        tcpPorts.send (piece.data(), piece.size());

        if (! server.sendSysexPart (piece.data(), static_cast<int> (piece.size())))
        {
            // The listener's queue is full, and the sequencer empties such a queue when the
            // listener next reads, the F0 perhaps with it. Starting over with an F0 lets the
            // listener see one long message again instead of data bytes that belong to none.
            endlessSysexBegun = false;
            return false;
        }
    }

    return true;
}

int EmulatorRunner::nextTimeoutMs() const
{
    std::optional<Clock::time_point> earliest;

    for (const auto& each : deadlines)
        if (each.at && (! earliest || *each.at < *earliest))
            earliest = each.at;

    // A negative timeout makes poll wait until a descriptor is ready.
    if (! earliest)
        return -1;

    // Rounded up, so 0.4 ms left becomes 1; rounding down would give 0 and spin until the
    // deadline. The 60000 cap keeps the value within int, and waking early is harmless because
    // handleTimers finds nothing due.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds> (*earliest - Clock::now()).count();
    return remaining <= 0 ? 0 : static_cast<int> (std::min<long long> (remaining, 60000));
}

void EmulatorRunner::handleMessage (const std::vector<uint8_t>& message)
{
    tracer.received (message.data(), message.size());
    // Reset before the model reacts, so that a message which starts chatter can arm it again
    // below.
    deadline (chatter).reset();

    const auto reaction = model.handleMessage (message.data(), static_cast<int> (message.size()));

    if (! reaction.trace.empty())
        tracer.note (reaction.trace);

    if (reaction.startChatter)
        deadline (chatter) = Clock::now() + std::chrono::milliseconds (chatterIntervalMs);

    // Due at once, so handleTimers sends the first burst later in this same pass.
    if (reaction.startEndlessSysex)
        deadline (endlessSysex) = Clock::now();

    // Blocks the whole loop, timers and signals included. It is applied once per reaction: with a
    // latency of 50, three packets wait 50 ms together, not 150.
    if (reaction.hasReply && options.latencyMs > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (options.latencyMs));

    for (const auto& packet : reaction.packets)
    {
        tracer.sent (packet.data(), packet.size());
        server.send (packet.data(), static_cast<int> (packet.size()));
        tcpPorts.send (packet.data(), packet.size());
    }

    if (reaction.updateCompleted)
        saveFlash ("after the update");

    // Comes after the packets are sent, because unplugging first would take away the connection
    // the reply needs.
    switch (reaction.plug)
    {
        case Reaction::Plug::reenumerate:
            unplug();
            deadline (replug) = Clock::now() + std::chrono::milliseconds (options.reenumerationMs);
            break;

        case Reaction::Plug::unplugForGood:
            deadline (replug).reset();
            unplug();
            break;

        case Reaction::Plug::stay:
            break;
    }
}

// Packets from both transports feed the same module; viaTcp only selects the way back for the
// reply.
void EmulatorRunner::handleModulePacket (const BluetoothModulePort::Packet& packet, bool viaTcp)
{
    if (! modulePort.isOffered())
        return; // the module restarted after an earlier packet

    const auto reaction = module.handlePacket (packet.data.data(), packet.data.size(), model.btVersion());

    if (! reaction.trace.empty())
        tracer.note (reaction.trace);

    if (! reaction.reply.empty() && viaTcp)
        tcpPorts.replyModule (packet.client, reaction.reply.data(), reaction.reply.size());
    else if (! reaction.reply.empty())
        modulePort.reply (packet.client, reaction.reply.data(), reaction.reply.size());

    if (! reaction.flashed)
        return;

    if (reaction.restart)
    {
        // The module restarts with the new firmware and the amplifier returns to normal mode.
        model.bluetoothModuleRestarted (reaction.newVersion);
        tracer.note ("bt updated to " + reaction.newVersion);
        // Called right away rather than at the end of the pass, so if the model has left Bluetooth
        // update mode, the check at the top drops the packets still queued.
        updateModuleOffer();
    }
    else
    {
        model.bluetoothModuleFlashed (reaction.newVersion);
        tracer.note ("bt flashed " + reaction.newVersion + " (no restart)");
    }
}

void EmulatorRunner::updateModuleOffer()
{
    const auto wanted = model.status() == protocol::byteOf (protocol::FwStatus::bluetoothUpdateMode) && ! options.faults.bluetoothAbsent;

    // The failure flag keeps a failed offer from being retried, and its error printed, on every
    // pass. Leaving the mode clears it, so entering again makes a fresh attempt.
    if (! wanted)
        moduleOfferFailed = false;

    if (wanted == modulePort.isOffered() || (wanted && moduleOfferFailed))
        return;

    if (wanted)
    {
        std::string error;

        if (! modulePort.offer (error) || ! tcpPorts.offerModule (error))
        {
            printError (error);
            moduleOfferFailed = true;
            return;
        }

        module.restart();
        tracer.note ("bt offered");
    }
    else
    {
        modulePort.withdraw();
        tcpPorts.withdrawModule();
        tracer.note ("bt withdrawn");
    }
}

// A failed save is printed and remembered for the exit code but does not stop the emulator. The
// argument only completes the error text.
void EmulatorRunner::saveFlash (const char* when)
{
    if (options.saveFlashPath.empty())
        return;

    std::string error;

    if (! model.flash().saveTo (options.saveFlashPath, error))
    {
        printError (std::string ("cannot save the flash ") + when + ": " + error);
        saveFailed = true;
    }
}
} // namespace emulator
