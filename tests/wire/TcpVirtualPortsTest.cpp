// The TCP variant of the virtual ports: address entries, the packet stream between the
// updater's side (TcpPacketLink) and the amplifier's side (the emulator's TcpEndpoint).

#include "device/TcpPacketLink.h"
#include "device/TcpPortFolder.h"
#include "tools/emulator/TcpEndpoint.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using device::TcpPacketLink;

namespace
{
// Gives a test its own directory for as long as the object lives; the destructor removes it with
// everything inside. A copy would remove the same directory a second time, so keep one object per
// test.
struct Folder
{
    Folder()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/orvik-tcp-XXXXXX";
        path = ::mkdtemp (pattern);
    }
    ~Folder() { std::system (("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

void writeText (const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the caller reads it.
    std::ofstream (path, std::ios::binary) << text;
}

/** Polls the endpoint until it yields packets or a second has passed. */
std::vector<emulator::TcpEndpoint::Packet> serviceUntilPackets (emulator::TcpEndpoint& endpoint, size_t wanted = 1)
{
    std::vector<emulator::TcpEndpoint::Packet> packets;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (1);

    while (packets.size() < wanted && std::chrono::steady_clock::now() < deadline)
    {
        // Built anew on each pass, since the set of descriptors changes as service() accepts or
        // drops clients.
        std::vector<pollfd> fds;
        endpoint.appendPollFds (fds);
        ::poll (fds.data(), fds.size(), 50);

        for (auto& packet : endpoint.service (fds))
            packets.push_back (std::move (packet));
    }

    return packets;
}

/** Lets the endpoint accept pending clients. */
void serviceFor (emulator::TcpEndpoint& endpoint, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    while (std::chrono::steady_clock::now() < deadline)
    {
        std::vector<pollfd> fds;
        endpoint.appendPollFds (fds);
        ::poll (fds.data(), fds.size(), 10);
        // The returned packets are discarded here.
        endpoint.service (fds);
    }
}

/** A raw TCP client, for bytes a well-behaved link would never send. */
int rawClient (uint16_t port)
{
    const auto fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    EXPECT_EQ (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
    return fd;
}
} // namespace

//==============================================================================
TEST (TcpPortAddress, OnlyALoopbackAddressWithAValidPortIsAccepted)
{
    const std::pair<const char*, int> cases[] = {
        { "127.0.0.1:5000\n", 5000 },   { "127.0.0.1:65535", 65535 },   { "127.0.0.1:1\r\n", 1 },
        { "127.0.0.1:0\n", -1 },        { "127.0.0.1:65536\n", -1 },    { "127.0.0.1:123456\n", -1 },
        { "10.0.0.7:5000\n", -1 },      { "localhost:5000\n", -1 },     { "127.0.0.1:+50\n", -1 },
        { "127.0.0.1: 50\n", -1 },      { "127.0.0.1:\n", -1 },         { "", -1 },
        { "127.0.0.1:5000\n\n", -1 },   { "0.0.0.0:5000\n", -1 },       { "127.0.0.10:5000\n", -1 },
    };

    for (const auto& [text, port] : cases)
    {
        const auto parsed = device::parseAddress (text);
        // No uint16_t equals -1, so one comparison covers both the parsed port and the refusal.
        EXPECT_EQ (parsed ? static_cast<int> (*parsed) : -1, port) << '"' << text << '"';
    }

    EXPECT_EQ (device::parseAddress (device::formatAddress (40123)), std::optional<uint16_t> (40123));
}

TEST (TcpPortFolder, ListsTheValidEntriesSortedByName)
{
    Folder folder;
    // Written in reverse order, so the result cannot pass merely by following the order of
    // creation.
    writeText (folder.path + "/b port", "127.0.0.1:2000\n");
    writeText (folder.path + "/a port", "127.0.0.1:1000\n");
    writeText (folder.path + "/elsewhere", "192.168.1.5:3000\n");
    // The first line alone would be a valid address; the 100 blanks after it must keep the file
    // out of the list.
    writeText (folder.path + "/huge", "127.0.0.1:4000\n" + std::string (100, ' '));
    ::mkdir ((folder.path + "/a folder").c_str(), 0755);

    const auto entries = device::listEntries (folder.path);

    // Of five items in the folder two remain: the foreign address, the padded file and the
    // subdirectory are left out.
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].name, "a port");
    EXPECT_EQ (entries[0].port, 1000);
    EXPECT_EQ (entries[1].name, "b port");
    EXPECT_TRUE (device::listEntries (folder.path + "/missing").empty());
}

//==============================================================================
TEST (TcpPacketStream, PacketsTravelWholeAndInOrderBothWays)
{
    // Declared before the endpoint and so destroyed after it: the directory outlasts the endpoint
    // that puts its entry there.
    Folder folder;
    emulator::TcpEndpoint endpoint (4, device::TcpPacketLink::maxPacketSize);
    std::string error;
    ASSERT_TRUE (endpoint.open (folder.path + "/entry", folder.path + "/.entry", error)) << error;
    ASSERT_EQ (device::readAddressFile (folder.path + "/entry"), std::optional<uint16_t> (endpoint.port()));

    // The connection succeeds although the endpoint has not been serviced yet: the system
    // completes it for a listening socket, and the endpoint accepts it later.
    auto link = device::TcpPacketLink::connectToLoopback (endpoint.port());
    ASSERT_NE (link, nullptr);

    // Two messages, one a full-size packet, sent back to back: cut apart exactly.
    const std::vector<uint8_t> probe { 0xF0, 0x01, 0x00, 0x00, 0x02, 0x12, 0xF7 };
    std::vector<uint8_t> large (device::TcpPacketLink::maxPacketSize, 0x55);
    ASSERT_TRUE (link->send (probe.data(), probe.size()));
    ASSERT_TRUE (link->send (large.data(), large.size()));
    // The vector is one byte shorter than the length given, so the refusal has to come before the
    // data is read.
    EXPECT_FALSE (link->send (large.data(), large.size() + 1)) << "a packet over the limit must be refused";

    // Asks for two because a single pass may return only the small packet while the large one is
    // still arriving in pieces.
    const auto received = serviceUntilPackets (endpoint, 2);
    ASSERT_EQ (received.size(), 2u);
    EXPECT_EQ (received[0].second, probe);
    EXPECT_EQ (received[1].second, large);

    // The amplifier's answer reaches the client.
    endpoint.sendToAll (probe.data(), probe.size());
    uint8_t buffer[64] {};
    // The result counts the packet's own bytes: 7 for the probe, without the four-byte header.
    ASSERT_EQ (link->receive (buffer, sizeof (buffer), 1000), 7);
    EXPECT_EQ (std::vector<uint8_t> (buffer, buffer + 7), probe);

    // Nothing more: a time-out, not a failure.
    EXPECT_EQ (link->receive (buffer, sizeof (buffer), 50), device::TcpPacketLink::timedOut);

    // Larger than the reader's buffer: dropped whole, and the next packet still arrives intact.
    endpoint.sendToAll (large.data(), 100);
    endpoint.sendToAll (probe.data(), probe.size());
    // 100 bytes do not fit into the buffer of 64. They must still be taken off the stream, or the
    // next call would read 0x55 bytes as a header.
    EXPECT_EQ (link->receive (buffer, sizeof (buffer), 1000), device::TcpPacketLink::tooLarge);
    EXPECT_EQ (link->receive (buffer, sizeof (buffer), 1000), 7);
}

TEST (TcpPacketStream, APacketSentJustBeforeClosingIsStillDelivered)
{
    // The updater sends "SetFwStatus" and closes its ports at once to wait for the amplifier to
    // come back: the message and the end of the stream arrive together.
    Folder folder;
    emulator::TcpEndpoint endpoint (4, device::TcpPacketLink::maxPacketSize);
    std::string error;
    ASSERT_TRUE (endpoint.open (folder.path + "/entry", folder.path + "/.entry", error)) << error;

    const std::vector<uint8_t> message { 0xF0, 0x53, 0x65, 0x74, 0x00, 0xF7 };
    {
        // The link is destroyed at the end of this block, before the endpoint is serviced for the
        // first time. The endpoint therefore finds the connection, the message and the end of the
        // stream all waiting.
        auto link = device::TcpPacketLink::connectToLoopback (endpoint.port());
        ASSERT_TRUE (link->send (message.data(), message.size()));
    }

    const auto received = serviceUntilPackets (endpoint);
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].second, message);
    // Leaves time to notice the end of the stream, which may be handled in a later pass than the
    // message.
    serviceFor (endpoint, 50);
    EXPECT_EQ (endpoint.clientCount(), 0u);
}

TEST (TcpPacketStream, TheHeaderIsAFourByteLittleEndianLength)
{
    uint8_t header[4] {};
    // 0x00010000 is 65536; lowest byte first, that gives 00 00 01 00.
    device::TcpPacketLink::putHeader (header, 0x00010000);
    EXPECT_EQ (std::vector<uint8_t> (header, header + 4), (std::vector<uint8_t> { 0x00, 0x00, 0x01, 0x00 }));
    EXPECT_EQ (device::TcpPacketLink::lengthFromHeader (header), 65536u);

    // The bytes 01 00 01 00 stand for 65537, one more than the 65536 accepted above. Zero is no
    // valid length, so lengthFromHeader can return 0 for any header to be refused.
    const uint8_t zero[4] {}, tooLong[4] { 0x01, 0x00, 0x01, 0x00 }, seven[4] { 7, 0, 0, 0 };
    EXPECT_EQ (device::TcpPacketLink::lengthFromHeader (zero), 0u);
    EXPECT_EQ (device::TcpPacketLink::lengthFromHeader (tooLong), 0u);
    EXPECT_EQ (device::TcpPacketLink::lengthFromHeader (seven), 7u);
}

TEST (TcpPacketStream, AClientBreakingThePacketFormatIsDroppedAndTheOthersGoOn)
{
    Folder folder;
    emulator::TcpEndpoint endpoint (4, device::TcpPacketLink::maxPacketSize);
    std::string error;
    ASSERT_TRUE (endpoint.open (folder.path + "/entry", folder.path + "/.entry", error)) << error;

    auto good = device::TcpPacketLink::connectToLoopback (endpoint.port());
    const auto zeroLength = rawClient (endpoint.port());
    const auto oversized = rawClient (endpoint.port());
    // All three clients must be accepted first; otherwise the count of 1 further down would not
    // prove that two were dropped.
    serviceFor (endpoint, 100);
    ASSERT_EQ (endpoint.clientCount(), 3u);

    const uint8_t zeroHeader[4] {}, oversizedHeader[4] { 0x01, 0x00, 0x01, 0x00 };
    // Only the header is sent, so the endpoint has to drop the client on the announced length,
    // without waiting for data.
    ASSERT_EQ (::send (zeroLength, zeroHeader, 4, 0), 4);
    ASSERT_EQ (::send (oversized, oversizedHeader, 4, 0), 4);
    serviceFor (endpoint, 100);
    EXPECT_EQ (endpoint.clientCount(), 1u);

    const uint8_t message[3] { 0xC0, 0x05, 0x00 };
    // Sends just the first two of the three bytes.
    ASSERT_TRUE (good->send (message, 2));
    EXPECT_EQ (serviceUntilPackets (endpoint).size(), 1u);

    // Closing removes the entry and ends the connection: the client reads the end.
    endpoint.close();
    uint8_t buffer[16];
    // Expects broken, not timedOut: a closed connection must be distinguishable from a quiet one.
    EXPECT_EQ (good->receive (buffer, sizeof (buffer), 1000), device::TcpPacketLink::broken);
    EXPECT_FALSE (device::readAddressFile (folder.path + "/entry").has_value());

    ::close (zeroLength);
    ::close (oversized);
}

TEST (TcpPacketStream, AReceiverClosesOnAZeroLengthHeader)
{
    Folder folder;
    emulator::TcpEndpoint endpoint (4, device::TcpPacketLink::maxPacketSize);
    std::string error;
    ASSERT_TRUE (endpoint.open (folder.path + "/entry", folder.path + "/.entry", error)) << error;
    auto link = device::TcpPacketLink::connectToLoopback (endpoint.port());
    // The client has to be accepted before its descriptor can appear in the list fetched below.
    serviceFor (endpoint, 100);

    // The device side's accepted connection (the entry after the listener) writes a header
    // announcing an empty packet, which the format does not allow.
    const uint8_t zeroHeader[4] {};
    std::vector<pollfd> fds;
    endpoint.appendPollFds (fds);
    // Stops the test here if the client is absent, since fds[1] would then not exist.
    ASSERT_EQ (fds.size(), 2u);
    ASSERT_EQ (::send (fds[1].fd, zeroHeader, 4, 0), 4);

    uint8_t buffer[16];
    EXPECT_EQ (link->receive (buffer, sizeof (buffer), 1000), device::TcpPacketLink::broken);
    EXPECT_EQ (link->receive (buffer, sizeof (buffer), 10), device::TcpPacketLink::broken) << "a broken stream stays broken";
}

TEST (TcpPacketStream, NothingListeningMeansNoLink)
{
    emulator::TcpEndpoint endpoint (1, 16);
    Folder folder;
    std::string error;
    ASSERT_TRUE (endpoint.open (folder.path + "/entry", folder.path + "/.entry", error));
    // Taken while the endpoint is open. After close() nothing listens on this port, so the
    // connection attempt must yield a null link.
    const auto port = endpoint.port();
    endpoint.close();

    EXPECT_EQ (device::TcpPacketLink::connectToLoopback (port), nullptr);
    EXPECT_EQ (device::TcpPacketLink::connectToLoopback (0), nullptr);
}
