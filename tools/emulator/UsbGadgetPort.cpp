/*
 * Drives a USB gadget as one non-blocking MIDI byte stream. plug() binds the gadget, opens its raw
 * MIDI device and waits for the host; unplug() undoes whatever part of that was reached. The open
 * descriptor rawMidi is itself the plugged state that sending and polling depend on. Around a
 * poll() call, appendPollFds() goes before and serviceReady() after: it writes the backlog and
 * turns received bytes into messages. Outgoing bytes pass through queue() and flush(), which keep
 * them in order.
 */
#include "tools/emulator/UsbGadgetPort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace emulator
{
namespace
{
    /** Polls check every few milliseconds until it holds or timeoutMs have passed. */
    template <typename Check>
    bool pollUntil (Check check, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        // The check comes before the deadline test, so it is tried at least once, even with a
        // timeout of 0, and once more after the last sleep.
        for (;;)
        {
            if (check())
                return true;

            if (std::chrono::steady_clock::now() >= deadline)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }
} // namespace

UsbGadgetPort::UsbGadgetPort (UsbIdentity identity)
    : gadget (std::move (identity))
{
}

UsbGadgetPort::~UsbGadgetPort()
{
    unplug();
}

bool UsbGadgetPort::plug (std::string& error)
{
    if (isPlugged())
        return true;

    if (! gadget.bind (updateMode, error))
        return false;

    if (! openRawMidi (error) || ! waitForHost (error))
    {
        // An open descriptor already counts as plugged, so a host that never appears must not
        // leave it behind.
        unplug();
        return false;
    }

    return true; // unplugging left the framer and the queue empty
}

bool UsbGadgetPort::openRawMidi (std::string& error)
{
    // The function makes its card while binding; its device node follows on devtmpfs.
    std::string path;
    const auto opened = pollUntil ([&]
    {
        path = gadget.rawMidiDevicePath();
        // O_NONBLOCK lets the loops in serviceReady() and flush() end with EAGAIN instead of
        // stalling the caller.
        rawMidi = path.empty() ? -1 : ::open (path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return rawMidi >= 0;
    }, 5000);

    if (! opened)
        error = "USB gadget: cannot open the gadget's raw MIDI device " + (path.empty() ? std::string ("(no card found)") : path)
              + (path.empty() ? std::string() : std::string (": ") + std::strerror (errno));

    return opened;
}

bool UsbGadgetPort::waitForHost (std::string& error)
{
    // Where the host side is in this machine, the port exists once its card does.
    if (! gadget.hostSideInThisMachine()
        || pollUntil ([this] { host = gadget.hostSide(); return host.card >= 0; }, enumerationTimeoutMs))
        return true;

    error = "USB gadget: the host side did not enumerate " + gadget.identity().controller + " within "
          + std::to_string (enumerationTimeoutMs) + " ms (is snd-usb-audio loaded?)";
    return false;
}

void UsbGadgetPort::unplug()
{
    // Closed before the unbind, so the gadget's card goes with it.
    if (rawMidi >= 0)
        ::close (rawMidi);

    rawMidi = -1;
    host = {};
    queued.clear();
    framer.discardPending();
    gadget.unbind();
}

void UsbGadgetPort::appendPollFds (std::vector<pollfd>& fds) const
{
    // POLLOUT is asked for only with a backlog: an idle device is nearly always writable, and
    // poll() would then return at once every time.
    if (isPlugged())
        fds.push_back ({ rawMidi, static_cast<short> (POLLIN | (queued.empty() ? 0 : POLLOUT)), 0 });
}

std::vector<std::vector<uint8_t>> UsbGadgetPort::serviceReady (const std::vector<pollfd>& fds)
{
    std::vector<std::vector<uint8_t>> messages;

    if (! isPlugged())
        return messages;

    const auto entry = std::find_if (fds.begin(), fds.end(), [this] (const pollfd& each) { return each.fd == rawMidi; });

    if (entry == fds.end() || entry->revents == 0)
        return messages;

    if ((entry->revents & POLLOUT) != 0)
        flush();

    uint8_t buffer[4096];

    for (;;)
    {
        const auto got = ::read (rawMidi, buffer, sizeof (buffer));

        if (got <= 0)
            break; // EAGAIN: nothing more for now

        // The framer outlives this call, so a message split between two reads is completed by a
        // later one. Each message is copied out because buffer is reused.
        framer.add (buffer, static_cast<size_t> (got), [&messages] (const uint8_t* message, size_t length)
        {
            messages.emplace_back (message, message + length);
        });
    }

    return messages;
}

void UsbGadgetPort::send (const uint8_t* data, int length)
{
    if (isPlugged() && data != nullptr && length > 0)
        queue (data, static_cast<size_t> (length));
}

bool UsbGadgetPort::sendSysexPart (const uint8_t* data, int length)
{
    // A stream that the host does not keep up with is held back rather than queued without end.
    if (! isPlugged() || data == nullptr || length <= 0)
        return true;

    // False has two meanings: an older backlog exists and nothing of this part was queued, or the
    // part was accepted but some of it still waits.
    return queued.empty() && queue (data, static_cast<size_t> (length)) && queued.empty();
}

bool UsbGadgetPort::queue (const uint8_t* data, size_t length)
{
    // Data is refused whole, so no message is cut at the bound of 65536 bytes: with 65000 queued,
    // 536 more fit and 537 do not.
    if (queued.size() + length > maxQueuedBytes)
    {
        if (! refusalReported)
            std::fprintf (stderr, "orvik-go-emulator: the USB host did not take what the amplifier sent; %zu bytes dropped\n", length);

        refusalReported = true;
        return false;
    }

    queued.insert (queued.end(), data, data + length);
    flush();
    return true;
}

void UsbGadgetPort::flush()
{
    while (! queued.empty())
    {
        const auto written = ::write (rawMidi, queued.data(), queued.size());

        if (written <= 0)
            return; // EAGAIN: the rest waits for POLLOUT

        // A write may take only part of the queue; the rest moves to the front. Any progress ends
        // the run of refusals, so the next one is reported again.
        queued.erase (queued.begin(), queued.begin() + written);
        refusalReported = false;
    }
}

std::string UsbGadgetPort::whereabouts() const
{
    if (! isPlugged())
        return {};

    auto where = "usb " + gadget.identity().controller;

    // With card 2 the text reads: usb dummy_udc.0 card 2 at usb1/1-1 "Orvik GO". A host side
    // outside this machine leaves card at -1 and the middle part out.
    if (host.card >= 0)
        where += " card " + std::to_string (host.card) + " at " + host.usbDevice;

    return where + " \"" + gadget.identity().product + "\"";
}
} // namespace emulator
