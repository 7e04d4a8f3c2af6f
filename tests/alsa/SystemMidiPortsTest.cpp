// The updater's system MIDI ports (JUCE on the ALSA sequencer) against the amplifier's
// sequencer port in the same process: listing, opening, and SysEx that the sender cut into
// events arriving whole, once, in order.

#include "alsa/SequencerTest.h"
#include "device/SystemMidiPorts.h"
#include "support/TestProcess.h"
#include "tools/emulator/SequencerPort.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace
{
using Bytes = std::vector<uint8_t>;

/** Collects what an input hands over, on the input's thread. */
class Collector final : public device::MidiPortCallback
{
public:
    void handleIncomingMidiMessage (device::MidiInputPort*, const uint8_t* data, int length) override
    {
        std::lock_guard<std::mutex> lock (mutex);
        messages.emplace_back (data, data + length);
        arrived.notify_all();
    }

    std::vector<Bytes> waitFor (size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        arrived.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return messages.size() >= count; });
        return messages;
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Bytes> messages;
};

Bytes sysex (size_t length, uint8_t seed)
{
    Bytes message (length);
    message.front() = 0xF0;
    message.back() = 0xF7;

    for (size_t i = 1; i + 1 < length; ++i)
        message[i] = static_cast<uint8_t> ((i * 7 + seed) & 0x7F);

    return message;
}

class SystemMidiPortsOnTheSequencer : public alsatest::SequencerTest,
                                      public ::testing::WithParamInterface<int>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_P (SystemMidiPortsOnTheSequencer, SysexCutIntoEventsArrivesWholeOnceAndInOrder)
{
    emulator::SequencerPort amplifier ("Orvik GO", GetParam());
    std::string error;
    ASSERT_TRUE (amplifier.plug (error)) << error;

    device::SystemMidiPorts ports;
    const auto inputIndex = ports.getInputNames().indexOf ("Orvik GO");
    ASSERT_GE (inputIndex, 0) << ports.getInputNames().joinIntoString (", ").toStdString();
    EXPECT_GE (ports.getOutputNames().indexOf ("Orvik GO"), 0);

    Collector collector;
    auto input = ports.openInput (inputIndex, &collector);
    ASSERT_NE (input, nullptr);
    input->start();

    // The lengths of the amplifier's replies: RetWriteFlash, RetFwInfo, and a WriteFlash-sized one.
    const std::vector<Bytes> sent { sysex (20, 1), sysex (117, 2), sysex (310, 3), sysex (20, 4) };

    // One at a time, as the amplifier answers one request at a time.
    for (size_t i = 0; i < sent.size(); ++i)
    {
        amplifier.send (sent[i].data(), static_cast<int> (sent[i].size()));
        ASSERT_EQ (collector.waitFor (i + 1, 5000).size(), i + 1) << "message " << i;
    }

    EXPECT_EQ (collector.waitFor (sent.size(), 0), sent);
}

// 256 is what the kernel's USB-MIDI driver does; 7 still keeps a 310-byte message within the
// receiver's input pool (45 events of two cells each out of 200).
INSTANTIATE_TEST_SUITE_P (EventSizes, SystemMidiPortsOnTheSequencer, ::testing::Values (0, 256, 64, 7));
