// The virtual amplifier as a process: its sockets, trace, signals and a complete update,
// driven through plain Unix-domain sockets the way the updater's virtual MIDI ports use them.

#include "EmulatorTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

using namespace emulatortest;

namespace
{
using Clock = std::chrono::steady_clock;

/** ORVIK_EMULATOR, else the emulator next to this test binary (both land in bin/). */
std::string emulatorPath()
{
    // A variable that is set but empty counts as not set.
    if (const char* fromEnvironment = std::getenv ("ORVIK_EMULATOR"); fromEnvironment != nullptr && *fromEnvironment != 0)
        return fromEnvironment;

    char self[4096] = {};
    // readlink writes no closing zero and returns the length, or -1 on failure. The string is
    // therefore built from the length, and a failure gives an empty path.
    const auto length = ::readlink ("/proc/self/exe", self, sizeof (self) - 1);
    std::string path (self, length > 0 ? static_cast<size_t> (length) : 0);
    // Keeps the folder with its slash: "/b/bin/tests" becomes "/b/bin/" plus the emulator's name.
    // Without any slash, rfind gives npos, npos + 1 wraps to 0, and the bare name is left.
    return path.substr (0, path.rfind ('/') + 1) + "orvik-go-emulator";
}

// False for a missing path as well, which is how the tests see that a port is unplugged. lstat
// does not follow links, so a link to a socket does not count.
bool isSocket (const std::string& path)
{
    struct stat info {};
    return ::lstat (path.c_str(), &info) == 0 && S_ISSOCK (info.st_mode);
}

/** One connection to a virtual MIDI port socket. */
class PortClient
{
public:
    explicit PortClient (const std::string& path)
    {
        // SOCK_SEQPACKET keeps message borders: one send arrives as one packet, so the tests can
        // compare whole messages. SOCK_CLOEXEC keeps the descriptor out of emulators started
        // later.
        fd = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf (address.sun_path, sizeof (address.sun_path), "%s", path.c_str());

        if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (fd);
            // From here on -1 means not connected: connected() reports it and the destructor
            // closes nothing.
            fd = -1;
        }
    }

    ~PortClient()
    {
        if (fd >= 0)
            ::close (fd);
    }

    // The object owns its descriptor; a copy would close the same one a second time.
    PortClient (const PortClient&) = delete;
    PortClient& operator= (const PortClient&) = delete;

    bool connected() const { return fd >= 0; }

    bool send (const Bytes& message) const
    {
        // With MSG_NOSIGNAL, sending to a closed peer makes this return false. Otherwise SIGPIPE
        // would end the whole test program.
        return ::send (fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t> (message.size());
    }

    /** The next packet; empty after timeoutMs or at the end of the connection. */
    Bytes receive (int timeoutMs = 2000, bool* ended = nullptr) const
    {
        pollfd entry { fd, POLLIN, 0 };

        // ended is left untouched on a time-out, so callers must set it to false beforehand. A
        // client that is not connected ends up here too, because poll ignores a negative
        // descriptor and just waits.
        if (::poll (&entry, 1, timeoutMs) <= 0)
            return {};

        // Larger than the biggest packet used in these tests, 65536 bytes. recv would cut a longer
        // packet and drop its rest.
        Bytes packet (70000);
        const auto received = ::recv (fd, packet.data(), packet.size(), 0);

        // A closed peer wakes poll, and recv then returns 0. An empty packet would look the same.
        if (ended != nullptr)
            *ended = received <= 0;

        packet.resize (received > 0 ? static_cast<size_t> (received) : 0);
        return packet;
    }

    /** The next packet that starts with F0 and prefix; noise and other packets are skipped. */
    Bytes receiveStartingWith (const Bytes& prefix, int timeoutMs = 2000) const
    {
        // One deadline for the whole search, so a stream of other packets cannot stretch the wait.
        const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

        while (Clock::now() < end)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now()).count();
            auto packet = receive (static_cast<int> (left));

            // The comparison starts at the first byte, so the caller's prefix has to contain the
            // F0 itself.
            if (packet.size() >= prefix.size() && std::equal (prefix.begin(), prefix.end(), packet.begin()))
                return packet;
        }

        return {};
    }

private:
    int fd = -1;
};

/** An emulator process in a fresh folder, with its stdout readable line by line. */
class EmulatorProcess
{
public:
    // Extra arguments follow the fixed ones. Pass false for waitUntilPlugged when the options
    // start the emulator unplugged, or the wait for "plugged" may fail.
    explicit EmulatorProcess (std::vector<std::string> extraArguments, bool waitUntilPlugged = true)
    {
        char folderTemplate[] = "/tmp/orvik-emulator-test-XXXXXX";
        // mkdtemp replaces the X's in the array itself, which is why it is not a constant string.
        // Each process gets its own folder, so emulators do not meet on the same sockets.
        folder = ::mkdtemp (folderTemplate);
        flashPath = folder + "/flash.bin";

        int pipeFds[2];
        // Both ends close on exec, but the copy that dup2 makes as standard output stays open.
        // With the parent's write end closed below, the emulator holds the last one, and its exit
        // shows up as the end of the trace, which stop() reads for.
        EXPECT_EQ (::pipe2 (pipeFds, O_CLOEXEC), 0);
        outputFd = pipeFds[0];

        // waitForLine depends on --trace, and the update test reads the file named by
        // --save-flash.
        std::vector<std::string> arguments { emulatorPath(), "--dir", folder + "/ports", "--trace", "--save-flash", flashPath };
        arguments.insert (arguments.end(), extraArguments.begin(), extraArguments.end());

        pid = ::fork();

        if (pid == 0)
        {
            ::dup2 (pipeFds[1], STDOUT_FILENO);
            // execv wants an array of pointers that ends with a null pointer. The pointers lead
            // into arguments, which stays alive until exec replaces the process. execv returns
            // only on failure, and _exit then leaves without running the test program's own exit
            // handlers.
            std::vector<char*> argv;
            for (auto& argument : arguments)
                argv.push_back (argument.data());
            argv.push_back (nullptr);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }

        ::close (pipeFds[1]);

        if (waitUntilPlugged)
        {
            EXPECT_TRUE (waitForLine ("plugged")) << "emulator at " << emulatorPath() << " did not start";
        }
    }

    ~EmulatorProcess()
    {
        // Skipped when the test has already called stop(), which leaves pid at -1. kill with -1
        // would signal every process it is allowed to reach.
        if (pid > 0)
            stop();

        ::close (outputFd);
        std::system (("rm -rf '" + folder + "'").c_str());
    }

    /** Sends SIGTERM and returns the exit status (-1 when it did not exit normally).
        The trace is read on until the process closes it: a full pipe would stall it. */
    int stop()
    {
        ::kill (pid, SIGTERM);

        // Ends when the trace closes or stays silent for five seconds. What is read stays in
        // pending, so waitForLine can still find lines written during the shutdown.
        while (readOutput (5000))
            ;

        int status = 0;
        ::waitpid (pid, &status, 0);
        pid = -1;
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    void signal (int number) const { ::kill (pid, number); }

    /** Waits for a trace line equal to line; lines before it are consumed. */
    bool waitForLine (const std::string& line, int timeoutMs = 3000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

        for (;;)
        {
            // Lines already read are searched before anything is awaited, so this works after the
            // process has ended too. An unfinished line stays in pending until its newline
            // arrives.
            for (auto newline = pending.find ('\n'); newline != std::string::npos; newline = pending.find ('\n'))
            {
                const auto next = pending.substr (0, newline);
                pending.erase (0, newline + 1);
                lines.push_back (next);

                // The whole line must match, so "unplugged" does not pass for "plugged". Later
                // lines stay in pending for the next call, which means that calls have to follow
                // the order of the trace.
                if (next == line)
                    return true;
            }

            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now()).count();

            // The end of the trace gives false at once, without using up the remaining time.
            if (left <= 0 || ! readOutput (static_cast<int> (left)))
                return false;
        }
    }

    /** Appends whatever the trace has within timeoutMs; false at its end or on time-out. */
    bool readOutput (int timeoutMs)
    {
        pollfd entry { outputFd, POLLIN, 0 };

        if (::poll (&entry, 1, timeoutMs) <= 0)
            return false;

        char buffer[65536];
        const auto got = ::read (outputFd, buffer, sizeof (buffer));

        if (got <= 0)
            return false;

        // A read can stop in the middle of a line or bring several, so the text is only collected
        // here and split in waitForLine.
        pending.append (buffer, static_cast<size_t> (got));
        return true;
    }

    std::string inPath (const std::string& name = "Orvik GO") const { return folder + "/ports/in/" + name; }
    std::string outPath (const std::string& name = "Orvik GO") const { return folder + "/ports/out/" + name; }

    std::string folder;
    std::string flashPath;
    std::vector<std::string> lines;

private:
    pid_t pid = -1;
    int outputFd = -1;
    std::string pending;
};

/** A connected pair of clients: in/ to listen, out/ to talk. */
struct Connection
{
    explicit Connection (const EmulatorProcess& emulator)
        : in (emulator.inPath()), out (emulator.outPath())
    {
        // The emulator accepts in its own time; a message sent before the in/ client is
        // accepted would not reach it, so wait until a probe is answered.
        for (int attempt = 0; attempt < 50 && in.connected() && out.connected(); ++attempt)
        {
            // The same probe is sent up to 50 times with 100 ms for each answer, about five
            // seconds in all. If either client is not connected, the loop is skipped and the
            // failure below is reported.
            out.send (emptyFrame (0, 0x02, 0x12));

            // Answers to earlier probes may still arrive after this. Later requests must therefore
            // look for a prefix other than F0 01 00, or they could take such an answer for their
            // own.
            if (! in.receiveStartingWith ({ 0xF0, 0x01, 0x00 }, 100).empty())
                return;
        }

        ADD_FAILURE() << "no answer on " << emulator.inPath();
    }

    Bytes exchange (const Bytes& request, const Bytes& replyPrefix) const
    {
        EXPECT_TRUE (out.send (request));
        return in.receiveStartingWith (replyPrefix);
    }

    // Members are initialised in this order, so the listening side connects before the talking
    // side.
    PortClient in;
    PortClient out;
};

Bytes readFile (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    // A missing file gives empty bytes, which then differ from the expected image.
    return Bytes (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
}

// Only the start of the reply, without status and F7, so that exchange() also returns a reply with
// an unexpected status and the comparison shows it.
const Bytes retFwStatusName { 0xF0, 'R', 'e', 't', 'F', 'w', 'S', 't', 'a', 't', 'u', 's' };
const Bytes retWriteFlashName { 0xF0, 'R', 'e', 't', 'W', 'r', 'i', 't', 'e', 'F', 'l', 'a', 's', 'h' };
} // namespace

//==============================================================================
TEST (EmulatorProcess, OffersBothPortsAndAnswersTheProbeWithATrace)
{
    EmulatorProcess emulator ({});
    EXPECT_TRUE (isSocket (emulator.inPath()));
    EXPECT_TRUE (isSocket (emulator.outPath()));

    PortClient in (emulator.inPath());
    PortClient out (emulator.outPath());
    ASSERT_TRUE (in.connected() && out.connected());
    // Gives the emulator time to accept both clients. The repeated probe of Connection would not
    // do here, since this test checks the very first packet and the trace.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    ASSERT_TRUE (out.send ({ 0xF0, 0x01, 0x00, 0x00, 0x02, 0x12, 0xF7 }));
    // The fourth byte is the XOR of the packed payload: 00 ^ 4F ^ 47 ^ 01 ^ 00 = 09.
    EXPECT_EQ (in.receive(), (Bytes { 0xF0, 0x01, 0x00, 0x09, 0x03, 0x12, 0x00, 0x4F, 0x47, 0x01, 0x00, 0xF7 }));
    EXPECT_TRUE (emulator.waitForLine ("RX F0 01 00 00 02 12 F7"));
    EXPECT_TRUE (emulator.waitForLine ("TX F0 01 00 09 03 12 00 4F 47 01 00 F7"));

    EXPECT_EQ (emulator.stop(), 0);
    EXPECT_FALSE (isSocket (emulator.inPath()));
    EXPECT_FALSE (isSocket (emulator.outPath()));
    // Written during the shutdown; stop() has already read it into pending.
    EXPECT_TRUE (emulator.waitForLine ("unplugged"));
}

TEST (EmulatorProcess, AnswersBootloaderAndNumberedRequestsByteForByte)
{
    EmulatorProcess emulator ({ "--serial", "SN1", "--status", "2" });
    Connection link (emulator);

    // The short prefix accepts any reply name that begins with R, so a wrong reply appears in the
    // comparison instead of as a time-out.
    EXPECT_EQ (link.exchange (asciiCommand ("GetBattStatus"), { 0xF0, 'R' }),
               asciiCommand ("RetBattStatus", { 0x44, 0x74, 0x0E, 0x52, 0x04, 0x00, 0x00, 0x4C, 0x00, 0x41 }));
    EXPECT_EQ (link.exchange (asciiCommand ("GetFwStatus"), { 0xF0, 'R' }), asciiCommand ("RetFwStatus", { 0x02 }));
    // "SN1" is packed as 00 53 4E 31, and the checksum is 53 ^ 4E ^ 31 = 2C. The reply is thus F0
    // 01 04 2C 02 23 00 53 4E 31 F7.
    EXPECT_EQ (link.exchange (emptyFrame (4, 0x02, 0x23), { 0xF0, 0x01, 0x04 }), textFrame (4, 0x02, 0x23, "SN1"));
    EXPECT_EQ (link.exchange (emptyFrame (5, 0x09, 0x00), { 0xF0, 0x01, 0x05 }),
               (Bytes { 0xF0, 0x01, 0x05, 0x00, 0x10, 0x00, 0xF7 }));
}

TEST (EmulatorProcess, CompleteUpdateReenumeratesAndSavesTheImage)
{
    EmulatorProcess emulator ({});
    // 1200 bytes make five chunks, at 0, 256, 512, 768 and 1024. The last carries 176 image bytes
    // and 80 zeros of padding, which must not turn up in the saved file.
    const auto image = makeCheckedImage (1200);

    {
        Connection link (emulator);
        EXPECT_EQ (link.exchange (asciiCommand ("GetFwStatus"), retFwStatusName), asciiCommand ("RetFwStatus", { 0x01 }));
        ASSERT_TRUE (link.out.send (asciiCommand ("SetFwStatus", { 0x00 })));

        bool ended = false;
        link.in.receive (2000, &ended);
        EXPECT_TRUE (ended) << "the switch to update mode drops the connection";
    }

    const auto unpluggedAt = Clock::now();
    ASSERT_TRUE (emulator.waitForLine ("unplugged"));
    EXPECT_FALSE (isSocket (emulator.inPath()));
    // The constructor has already consumed the first "plugged", so this is the one after the
    // restart.
    ASSERT_TRUE (emulator.waitForLine ("plugged", 3000));
    const auto away = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - unpluggedAt).count();
    EXPECT_GE (away, 800);
    EXPECT_LE (away, 2000);

    // The old sockets are gone, so new clients are needed. Status 0 then shows that the amplifier
    // came back in update mode.
    Connection link (emulator);
    EXPECT_EQ (link.exchange (asciiCommand ("GetFwStatus"), retFwStatusName), asciiCommand ("RetFwStatus", { 0x00 }));

    for (uint32_t offset = 0; offset < image.size(); offset += 256)
        ASSERT_EQ (link.exchange (writeFlashFrame (image, offset), retWriteFlashName), retWriteFlash (offset, 1));

    ASSERT_TRUE (link.out.send (asciiCommand ("SetFwStatus", { 0x01 })));
    // The answer also shows that the switch before it has been handled, so the file can be read
    // next without a pause.
    EXPECT_EQ (link.exchange (asciiCommand ("GetFwStatus"), retFwStatusName), asciiCommand ("RetFwStatus", { 0x01 }));

    // Saved as soon as the status went back to 1, without waiting for the exit.
    EXPECT_EQ (readFile (emulator.flashPath), image);
    EXPECT_EQ (emulator.stop(), 0);
    EXPECT_EQ (readFile (emulator.flashPath), image);
}

TEST (EmulatorProcess, SignalsUnplugAndPlugAndClientsSeeTheEnd)
{
    EmulatorProcess emulator ({});
    Connection link (emulator);

    emulator.signal (SIGUSR1);
    ASSERT_TRUE (emulator.waitForLine ("unplugged"));
    EXPECT_FALSE (isSocket (emulator.inPath()));
    EXPECT_FALSE (isSocket (emulator.outPath()));

    bool ended = false;
    // The client was connected before the unplug and must see its connection end, not just
    // silence.
    link.in.receive (1000, &ended);
    EXPECT_TRUE (ended);
    EXPECT_FALSE (PortClient (emulator.outPath()).connected());

    emulator.signal (SIGUSR2);
    ASSERT_TRUE (emulator.waitForLine ("plugged"));
    Connection again (emulator);
    EXPECT_EQ (again.exchange (asciiCommand ("GetFwStatus"), retFwStatusName), asciiCommand ("RetFwStatus", { 0x01 }));
}

TEST (EmulatorProcess, TimedPlugAndUnplugFollowTheOptions)
{
    // Starts without waiting for "plugged", because the ports must still be missing after 100 ms;
    // they are due at 300 ms.
    EmulatorProcess emulator ({ "--unplugged", "--plug-after", "300", "--unplug-after", "900" }, false);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_FALSE (isSocket (emulator.inPath()));
    ASSERT_TRUE (emulator.waitForLine ("plugged", 2000));
    EXPECT_TRUE (isSocket (emulator.inPath()));
    ASSERT_TRUE (emulator.waitForLine ("unplugged", 2000));
    EXPECT_FALSE (isSocket (emulator.inPath()));
}

TEST (EmulatorProcess, VanishingClientsAndJunkPacketsDoNotDisturbIt)
{
    EmulatorProcess emulator ({ "--name", "Amp 2" });
    const auto in = emulator.folder + "/ports/in/Amp 2";
    const auto out = emulator.folder + "/ports/out/Amp 2";

    // Clients come and go, some in the middle of a reply.
    for (int i = 0; i < 20; ++i)
    {
        // Both clients are destroyed right after the request, so the reply may find its listener
        // already gone.
        PortClient listener (in);
        PortClient talker (out);
        talker.send (asciiCommand ("GetFwInfo"));
    }

    PortClient talker (out);
    ASSERT_TRUE (talker.connected());
    EXPECT_TRUE (talker.send (Bytes (65536, 0xF0)));
    // The expected line has 2 + 3 * 65536 = 196610 characters, more than readOutput takes at once,
    // so it is put together from several reads.
    std::string bigLine = "RX";
    for (int i = 0; i < 65536; ++i)
        bigLine += " F0";
    EXPECT_TRUE (emulator.waitForLine (bigLine)) << "the largest packet is traced whole";
    // The receiver of an empty packet gets 0 from recv, the same as at the end of a connection.
    // The status request further down uses this same talker, so the connection has to survive it.
    EXPECT_TRUE (talker.send ({}));
    EXPECT_TRUE (talker.send ({ 0xF0 }));
    EXPECT_TRUE (talker.send ({ 0xF7 }));
    // A WriteFlash with offset bytes above 7F and no data block behind them.
    EXPECT_TRUE (talker.send ({ 0xF0, 'W', 'r', 'i', 't', 'e', 'F', 'l', 'a', 's', 'h', 0xFF, 0xFF, 0xFF, 0xFF, 0xF7 }));

    // Every listener gets the reply.
    PortClient first (in);
    PortClient second (in);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_TRUE (talker.send (asciiCommand ("GetFwStatus")));
    EXPECT_EQ (first.receiveStartingWith (retFwStatusName), asciiCommand ("RetFwStatus", { 0x01 }));
    EXPECT_EQ (second.receiveStartingWith (retFwStatusName), asciiCommand ("RetFwStatus", { 0x01 }));
    EXPECT_EQ (emulator.stop(), 0);
}

TEST (EmulatorProcess, UnplugAtChunkStaysAway)
{
    // Status 0 starts directly in update mode. Chunks count from 0, so 1 means the chunk at offset
    // 256: the one at offset 0 is still answered.
    EmulatorProcess emulator ({ "--status", "0", "--unplug-at-chunk", "1" });
    Connection link (emulator);
    const auto image = makeImage (600);

    EXPECT_EQ (link.exchange (writeFlashFrame (image, 0), retWriteFlashName), retWriteFlash (0, 1));
    ASSERT_TRUE (link.out.send (writeFlashFrame (image, 256)));
    ASSERT_TRUE (emulator.waitForLine ("unplugged"));
    // Here the time-out is the expected result: unlike after the switch to update mode, the ports
    // do not come back by themselves.
    EXPECT_FALSE (emulator.waitForLine ("plugged", 1500));
    EXPECT_FALSE (isSocket (emulator.inPath()));
}

TEST (EmulatorProcess, BadCommandLineExitsWithAMessage)
{
    for (const char* arguments : { "--status 300 --dir /tmp/x", "--name" , "" })
    {
        const auto command = "'" + emulatorPath() + "' " + arguments + " 2>/dev/null";
        const auto status = std::system (command.c_str());
        ASSERT_TRUE (WIFEXITED (status)) << arguments;
        // A shell that cannot find the program returns 127, so a missing emulator does not pass
        // for a refused command line.
        EXPECT_EQ (WEXITSTATUS (status), 2) << arguments;
    }
}
