// A virtual input port delivers whole packets only: a packet too long for it is dropped and
// counted, an empty one is ignored, and only the end of the connection ends its reader. In
// exclusive mode an input opens only once at a time.

#include "device/TcpPortFolder.h"
#include "device/TcpVirtualMidiPorts.h"
#include "device/VirtualMidiPorts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Keeps each delivered message as a separate byte vector, so a test can tell one message of six
// bytes from two of three. The mutex lets a delivering thread append while the test thread waits
// or reads.
class CollectingCallback final : public device::MidiPortCallback
{
public:
    void handleIncomingMidiMessage (device::MidiInputPort*, const uint8_t* data, int length) override
    {
        std::lock_guard<std::mutex> lock (mutex);
        // Copies the bytes, so what is kept does not depend on the buffer behind data once this
        // call returns.
        messages.emplace_back (data, data + length);
        arrived.notify_all();
    }

    // Returns true once at least count messages are there, also when they came before the call,
    // and false after five seconds. Surplus messages do not make it fail, so a test that needs an
    // exact list must compare messages itself.
    bool waitFor (size_t count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return arrived.wait_for (lock, std::chrono::seconds (5), [&] { return messages.size() >= count; });
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::vector<uint8_t>> messages;
};

/** One device-side input socket, listening at <folder>/in/Test. */
struct InputSocket
{
    InputSocket()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orvik-vports-XXXXXX";
        folder = ::mkdtemp (pattern);
        fs::create_directories (folder / "in");

        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = (folder / "in" / "Test").string();
        // The extra byte is the terminating zero. The path must fit into sun_path, 108 bytes on
        // Linux: this one has 32 characters, so 33 bytes are copied.
        std::memcpy (address.sun_path, path.c_str(), path.size() + 1);

        listener = ::socket (AF_UNIX, SOCK_SEQPACKET, 0);
        ::bind (listener, reinterpret_cast<const sockaddr*> (&address), sizeof (address));
        ::listen (listener, 4);
    }

    ~InputSocket()
    {
        // Still -1 if nothing was accepted, or set back to -1 by a test that hung up itself; a
        // descriptor must not be closed twice.
        if (connection >= 0)
            ::close (connection);

        ::close (listener);
        // With an error_code, remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all (folder, ignored);
    }

    // Blocks until a client connects, so call it only once the input has been opened.
    void accept() { connection = ::accept (listener, nullptr, nullptr); }

    void send (const std::vector<uint8_t>& packet)
    {
        // SOCK_SEQPACKET keeps each send one packet, also an empty one.
        ASSERT_EQ (::send (connection, packet.data(), packet.size(), MSG_NOSIGNAL), static_cast<ssize_t> (packet.size()));
    }

    fs::path folder;
    int listener = -1;
    int connection = -1;
};

/** One device-side input of the TCP variant: a loopback listener and its entry <folder>/in/Test. */
struct TcpInputEntry
{
    TcpInputEntry()
    {
        char pattern[] = "/tmp/orvik-tports-XXXXXX";
        folder = ::mkdtemp (pattern);
        fs::create_directories (folder / "in");

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        ::bind (listener, reinterpret_cast<const sockaddr*> (&address), sizeof (address));
        ::listen (listener, 16);

        // The port was left at zero in bind, so the system picked a free one; getsockname reads
        // back which.
        socklen_t length = sizeof (address);
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // entry is complete before a test looks at the folder.
        std::ofstream ((folder / "in" / "Test").string(), std::ios::binary) << device::formatAddress (ntohs (address.sin_port));
    }

    ~TcpInputEntry()
    {
        ::close (listener);
        std::error_code ignored;
        fs::remove_all (folder, ignored);
    }

    fs::path folder;
    int listener = -1;
};

/** The updater's input on the device's socket: opened, started, and taken by the device. */
struct OpenedInput
{
    // Not a constructor, because ASSERT_NE needs a function returning void. A failed assertion
    // only leaves this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void open()
    {
        input = ports.openInput (0, &callback);
        ASSERT_NE (input, nullptr);
        input->start();
        device.accept();
    }

    // The order of these members matters: ports takes its folder from device, and input, declared
    // last, is destroyed first, while the callback it was given still exists.
    InputSocket device;
    device::VirtualMidiPorts ports { device.folder.string() };
    CollectingCallback callback;
    std::unique_ptr<device::MidiInputPort> input;
};
} // namespace

TEST (VirtualMidiInput, DropsOverlongPacketsIgnoresEmptyOnesAndDeliversTheRestWhole)
{
    OpenedInput opened;
    ASSERT_NO_FATAL_FAILURE (opened.open());
    auto& device = opened.device;
    auto& callback = opened.callback;
    ASSERT_GE (device.connection, 0);

    // The counter is static and other tests may have raised it, so only the difference is checked.
    const auto droppedBefore = device::VirtualMidiPorts::truncatedPackets.load();
    std::vector<uint8_t> overlong (device::VirtualMidiPorts::maxPacketSize + 100, 0x11);
    overlong.front() = 0xF0;
    overlong.back() = 0xF7;
    const std::vector<uint8_t> first { 0xF0, 0x01, 0xF7 }, second { 0xF0, 0x02, 0xF7 };

    device.send (first);
    device.send (overlong);
    device.send ({});
    device.send (second);

    ASSERT_TRUE (callback.waitFor (2));
    // waitFor returns at the second message; the pause gives a wrongly delivered third one time to
    // show up.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    std::lock_guard<std::mutex> lock (callback.mutex);
    EXPECT_EQ (callback.messages, (std::vector<std::vector<uint8_t>> { first, second }));
    EXPECT_EQ (device::VirtualMidiPorts::truncatedPackets.load() - droppedBefore, 1u);
}

TEST (VirtualMidiInput, TheLastPacketsOfAHungUpDeviceStillArrive)
{
    OpenedInput opened;
    ASSERT_NO_FATAL_FAILURE (opened.open());
    auto& device = opened.device;
    auto& callback = opened.callback;

    const std::vector<uint8_t> last { 0xF0, 0x03, 0xF7 };
    // Reading an empty packet yields zero bytes, just like the end of the connection, so a reader
    // that confuses the two would miss the packet after it.
    device.send ({});
    device.send (last);
    ::close (device.connection);
    device.connection = -1;

    ASSERT_TRUE (callback.waitFor (1));
    std::lock_guard<std::mutex> lock (callback.mutex);
    EXPECT_EQ (callback.messages.front(), last);
}

TEST (VirtualMidiInput, InExclusiveModeAnOpenInputOpensAgainOnlyOnceItIsClosed)
{
    const InputSocket unixDevice;
    const TcpInputEntry tcpDevice;
    using MakePorts = std::function<std::unique_ptr<device::MidiPortBackend> (bool exclusive)>;

    const struct
    {
        const char* variant;
        MakePorts makePorts;
    } variants[] = {
        { "Unix sockets", [&] (bool exclusive) { return std::make_unique<device::VirtualMidiPorts> (unixDevice.folder.string(), exclusive); } },
        { "TCP", [&] (bool exclusive) { return std::make_unique<device::TcpVirtualMidiPorts> (tcpDevice.folder.string(), exclusive); } },
    };

    for (const auto& each : variants)
    {
        CollectingCallback callback;
        const auto ports = each.makePorts (true);
        ASSERT_EQ (ports->getInputNames(), juce::StringArray ("Test")) << each.variant;

        auto first = ports->openInput (0, &callback);
        ASSERT_NE (first, nullptr) << each.variant;
        // The first input was never started, so holding it open is enough to refuse a second.
        EXPECT_EQ (ports->openInput (0, &callback), nullptr) << each.variant;
        // The whole process holds the input, not one port list.
        EXPECT_EQ (each.makePorts (true)->openInput (0, &callback), nullptr) << each.variant;

        first.reset();
        auto again = ports->openInput (0, &callback);
        EXPECT_NE (again, nullptr) << each.variant;

        // Without exclusive mode an input opens any number of times, as on ALSA.
        const auto shared = each.makePorts (false);
        // The exclusively opened input is still held here, and the shared opens must succeed all
        // the same.
        auto one = shared->openInput (0, &callback);
        auto another = shared->openInput (0, &callback);
        EXPECT_NE (one, nullptr) << each.variant;
        EXPECT_NE (another, nullptr) << each.variant;
    }
}
