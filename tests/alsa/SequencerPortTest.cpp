// The virtual amplifier's sequencer port, against a plain ALSA client: the port as the system
// lists it, SysEx joined across events, replies cut into events, and a new client number after
// unplugging and plugging again.

#include "alsa/SequencerTest.h"
#include "support/TestProcess.h"
#include "tools/emulator/SequencerPort.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using emulator::SequencerPort;

namespace
{
/** A plain ALSA client with one duplex port, connected both ways to another port. */
class PlainClient
{
public:
    PlainClient()
    {
        // Non-blocking, so that reading with no event waiting returns at once and
        // receiveSysexEvents can keep to its deadline.
        if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
        {
            // Null tells the destructor that there is nothing to close.
            sequencer = nullptr;
            return;
        }

        snd_seq_set_client_name (sequencer, "Test Client");
        // The READ pair lets other ports subscribe to what this one sends, the WRITE pair lets
        // them send to it; connectBothWays needs both directions.
        port = snd_seq_create_simple_port (sequencer, "Test Client",
                                           SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE
                                               | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    }

    ~PlainClient()
    {
        if (sequencer != nullptr)
            snd_seq_close (sequencer);
    }

    bool connectBothWays (int client, int otherPort)
    {
        // The first subscription carries this client's events to the other port, the second brings
        // that port's events here. If the first fails, the second is not tried.
        return snd_seq_connect_to (sequencer, port, client, otherPort) >= 0
            && snd_seq_connect_from (sequencer, port, client, otherPort) >= 0;
    }

    // Sends bytes as exactly one event, whether or not they form a whole message, so a test
    // decides where a message is cut.
    void sendSysexEvent (std::vector<uint8_t> bytes)
    {
        snd_seq_event_t event;
        snd_seq_ev_clear (&event);
        // The event only points at the bytes. The by-value parameter keeps them alive until the
        // output call below has returned.
        snd_seq_ev_set_sysex (&event, static_cast<unsigned int> (bytes.size()), bytes.data());
        snd_seq_ev_set_source (&event, static_cast<unsigned char> (port));
        // Addressed to the port's subscribers, so nothing arrives anywhere before connectBothWays
        // has succeeded.
        snd_seq_ev_set_subs (&event);
        snd_seq_ev_set_direct (&event);
        // Goes out without the client's output buffer, so no drain call has to follow.
        snd_seq_event_output_direct (sequencer, &event);
    }

    /** The SysEx events received within timeoutMs, each as its bytes. */
    std::vector<std::vector<uint8_t>> receiveSysexEvents (size_t wanted, int timeoutMs)
    {
        // On a time-out this holds fewer events than wanted, possibly none; the caller tells by
        // the size.
        std::vector<std::vector<uint8_t>> events;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (events.size() < wanted && std::chrono::steady_clock::now() < deadline)
        {
            snd_seq_event_t* event = nullptr;

            // A negative result is also the normal answer when no event is waiting, so it leads to
            // a short sleep and another try, not to a failure.
            if (snd_seq_event_input (sequencer, &event) < 0 || event == nullptr)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
                continue;
            }

            // Events of other types are consumed but do not count towards wanted.
            if (event->type == SND_SEQ_EVENT_SYSEX)
            {
                const auto* data = static_cast<const uint8_t*> (event->data.ext.ptr);
                // Copied at once, because the data lies in the library's input buffer, which later
                // reads reuse.
                events.emplace_back (data, data + event->data.ext.len);
            }
        }

        return events;
    }

    snd_seq_t* sequencer = nullptr;
    int port = -1;
};

/** Services the port until it has returned wanted messages or timeoutMs passed. */
std::vector<std::vector<uint8_t>> receiveMessages (SequencerPort& amplifier, size_t wanted, int timeoutMs)
{
    std::vector<std::vector<uint8_t>> messages;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (messages.size() < wanted && std::chrono::steady_clock::now() < deadline)
    {
        // Collected anew on each pass; the 50 ms limit on poll brings the loop back to its
        // deadline even when the port stays silent.
        std::vector<pollfd> fds;
        amplifier.appendPollFds (fds);
        ::poll (fds.data(), fds.size(), 50);

        // One call can yield several messages, so the result may hold more than wanted.
        for (auto& message : amplifier.serviceReady (fds))
            messages.push_back (std::move (message));
    }

    return messages;
}

using SequencerPortTest = alsatest::SequencerTest;

using Bytes = std::vector<uint8_t>;
} // namespace

TEST_F (SequencerPortTest, MessagesCutIntoEventsAreJoinedUpToF7AndStrayBytesDropped)
{
    SequencerPort amplifier ("Orvik GO", 0);
    std::string error;
    ASSERT_TRUE (amplifier.plug (error)) << error;

    PlainClient computer;
    ASSERT_TRUE (computer.connectBothWays (amplifier.clientId(), 0));

    // This event and the next make one message: F0 01 02 + 03 F7 gives F0 01 02 03 F7.
    computer.sendSysexEvent ({ 0xF0, 0x01, 0x02 });
    computer.sendSysexEvent ({ 0x03, 0xF7 });
    computer.sendSysexEvent ({ 0x11, 0x22, 0xF7 });             // belongs to no message
    computer.sendSysexEvent ({ 0xF0, 0x05, 0xF0, 0x06, 0xF7 });  // an unfinished message, then a whole one

    // Events arrive in the order sent, so if the stray bytes came through as a message, they would
    // be among the first two and fail the comparison.
    const auto messages = receiveMessages (amplifier, 2, 2000);

    EXPECT_EQ (messages, (std::vector<Bytes> { { 0xF0, 0x01, 0x02, 0x03, 0xF7 }, { 0xF0, 0x06, 0xF7 } }));
}

TEST_F (SequencerPortTest, RepliesGoOutInEventsOfTheGivenSize)
{
    const struct
    {
        int eventBytes;
        // The expected event lengths, which add up to the 310 bytes of the reply: 256 + 54, or 3 *
        // 100 + 10. With eventBytes 0 the reply is not cut.
        std::vector<size_t> sizes;
    } cases[] = { { 0, { 310 } }, { 256, { 256, 54 } }, { 100, { 100, 100, 100, 10 } } };

    // The filler stays below 0x80, as SysEx data bytes must, so only the two ends are framing
    // bytes.
    Bytes reply (310, 0x41);
    reply.front() = 0xF0;
    reply.back() = 0xF7;

    for (const auto& c : cases)
    {
        // Port and client are built afresh for each case, so no event left from one size can be
        // counted in the next.
        SequencerPort amplifier ("Orvik GO", c.eventBytes);
        std::string error;
        ASSERT_TRUE (amplifier.plug (error)) << error;
        PlainClient computer;
        ASSERT_TRUE (computer.connectBothWays (amplifier.clientId(), 0));

        amplifier.send (reply.data(), static_cast<int> (reply.size()));
        // Reading stops at the expected count. Pieces cut too small would therefore leave joined
        // shorter than reply, and pieces too large would run into the time-out with too few sizes.
        const auto events = computer.receiveSysexEvents (c.sizes.size(), 2000);

        std::vector<size_t> sizes;
        Bytes joined;

        for (const auto& event : events)
        {
            sizes.push_back (event.size());
            joined.insert (joined.end(), event.begin(), event.end());
        }

        EXPECT_EQ (sizes, c.sizes) << "events of " << c.eventBytes;
        EXPECT_EQ (joined, reply) << "events of " << c.eventBytes;
    }
}

TEST_F (SequencerPortTest, PluggingAgainMakesANewClientAndDropsTheOldConnection)
{
    SequencerPort amplifier ("Orvik GO", 0);
    std::string error;
    ASSERT_TRUE (amplifier.plug (error)) << error;
    // Noted before unplugging, since clientId gives the new client's number after the second plug.
    const auto firstClient = amplifier.clientId();

    PlainClient computer;
    ASSERT_TRUE (computer.connectBothWays (firstClient, 0));

    amplifier.unplug();
    EXPECT_FALSE (amplifier.isPlugged());
    ASSERT_TRUE (amplifier.plug (error)) << error;

    EXPECT_NE (amplifier.clientId(), firstClient);
    EXPECT_NE (amplifier.whereabouts().find ("alsa client " + std::to_string (amplifier.clientId()) + ":0"), std::string::npos);

    // The old subscription went with the old client: what the new one sends reaches no one.
    const Bytes reply { 0xF0, 0x7E, 0xF7 };
    amplifier.send (reply.data(), static_cast<int> (reply.size()));
    // Proving silence takes the whole 300 ms, as the wait ends early only when an event arrives.
    EXPECT_TRUE (computer.receiveSysexEvents (1, 300).empty());
}

TEST_F (SequencerPortTest, KeepingTheClientBringsThePortBackAtTheSameAddressWithoutItsOldConnection)
{
    // The third argument makes the port keep its sequencer client while unplugged; the test above
    // leaves it out and gets a new client number.
    SequencerPort amplifier ("Orvik GO", 0, true);
    std::string error;
    ASSERT_TRUE (amplifier.plug (error)) << error;
    const auto client = amplifier.clientId();

    PlainClient computer;
    ASSERT_TRUE (computer.connectBothWays (client, 0));

    amplifier.unplug();
    // Unplugged is reported here too, although the client itself stays open.
    EXPECT_FALSE (amplifier.isPlugged());
    ASSERT_TRUE (amplifier.plug (error)) << error;

    // Same client, same port 0: one that remembered the address finds the amplifier again.
    EXPECT_EQ (amplifier.clientId(), client);
    EXPECT_NE (amplifier.whereabouts().find ("alsa client " + std::to_string (client) + ":0"), std::string::npos);

    // The port went away in between, and its subscriptions with it; a new one works.
    const Bytes reply { 0xF0, 0x7E, 0xF7 };
    amplifier.send (reply.data(), static_cast<int> (reply.size()));
    EXPECT_TRUE (computer.receiveSysexEvents (1, 300).empty());

    // Subscribing again at the unchanged address and then receiving the reply shows that the
    // silence before came from the lost subscription, not from a port that had stopped sending.
    ASSERT_TRUE (computer.connectBothWays (client, 0));
    amplifier.send (reply.data(), static_cast<int> (reply.size()));
    // Returns as soon as the one event is in; 1000 ms is only the upper limit.
    EXPECT_EQ (computer.receiveSysexEvents (1, 1000).size(), 1u);
}
