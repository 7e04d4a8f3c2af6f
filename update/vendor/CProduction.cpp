// The project's stand-in for the Bluetooth module vendor's download library, used wherever the
// vendor's own library is not linked. It talks to the virtual amplifier's Bluetooth module at
// $ORVIK_VIRTUAL_MIDI/bt/<port name>: a Unix-domain SOCK_SEQPACKET socket, or in the TCP
// variant of the virtual ports (always on Windows) a file naming a 127.0.0.1 address. The file
// format and the small download protocol are described in docs/bluetooth-firmware.md. It
// prints nothing.

#include "update/vendor/CProduction.h"

#include "device/TcpPacketLink.h"
#include "device/TcpPortFolder.h"
#include "protocol/Definitions.h"
#include "update/vendor/BluetoothFirmwareFile.h"
#include "update/vendor/LibraryEvents.h"

#ifndef _WIN32
 #include <dirent.h>
 #include <poll.h>
 #include <sys/socket.h>
 #include <sys/stat.h>
 #include <sys/un.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace bluetoothfw;


/** End codes of the library's own failures (the module's own codes are passed on as they come). */
constexpr unsigned int endNoFirmware = 101;
constexpr unsigned int endNoModule = 102;
constexpr unsigned int endRefused = 103;
constexpr unsigned int endNoAnswer = 104;
constexpr unsigned int endOutOfStep = 105;

constexpr int replyTimeoutMs = 3000;
constexpr int searchTimeMs = 2500;   ///< RefreshDevice looks this long; callers check after 3 s

std::u16string fromUnits (const unsigned short* text)
{
    std::u16string result;

    if (text != nullptr)
        for (; *text != 0; ++text)
            result += static_cast<char16_t> (*text);

    return result;
}

std::string toUtf8 (const std::u16string& text)
{
    std::string out;

    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t code = text[i];

        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t> (text[++i]) - 0xDC00);
        else if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD; // a lone surrogate

        if (code < 0x80)
            out += static_cast<char> (code);
        else if (code < 0x800)
            out += { static_cast<char> (0xC0 | (code >> 6)), static_cast<char> (0x80 | (code & 0x3F)) };
        else if (code < 0x10000)
            out += { static_cast<char> (0xE0 | (code >> 12)), static_cast<char> (0x80 | ((code >> 6) & 0x3F)),
                     static_cast<char> (0x80 | (code & 0x3F)) };
        else
            out += { static_cast<char> (0xF0 | (code >> 18)), static_cast<char> (0x80 | ((code >> 12) & 0x3F)),
                     static_cast<char> (0x80 | ((code >> 6) & 0x3F)), static_cast<char> (0x80 | (code & 0x3F)) };
    }

    return out;
}

/** A connection to the module's endpoint; every message is one packet. */
class ModuleLink
{
public:
    virtual ~ModuleLink() = default;

    virtual bool send (const std::vector<uint8_t>& packet) = 0;

    /** Waits at most timeoutMs; the packet's length, 0 on time-out, -1 when the link is gone. */
    virtual int receive (uint8_t* reply, size_t replySize, int timeoutMs) = 0;

    /** Wakes a receive on another thread; the link is useless afterwards. */
    virtual void shutdown() = 0;
};

/** The TCP variant: length-prefixed packets over a connection to 127.0.0.1. */
class TcpModuleLink final : public ModuleLink
{
public:
    explicit TcpModuleLink (std::unique_ptr<device::TcpPacketLink> connection) : link (std::move (connection)) {}

    bool send (const std::vector<uint8_t>& packet) override { return link->send (packet.data(), packet.size()); }

    int receive (uint8_t* reply, size_t replySize, int timeoutMs) override
    {
        const auto result = link->receive (reply, replySize, timeoutMs);
        return result == device::TcpPacketLink::tooLarge ? -1 : std::max (result, -1);
    }

    void shutdown() override { link->shutdown(); }

private:
    const std::unique_ptr<device::TcpPacketLink> link;
};

std::unique_ptr<ModuleLink> connectTcpModule (const std::string& folder)
{
    const auto entries = device::listEntries (folder + "/bt");

    if (entries.empty())
        return nullptr;

    auto link = device::TcpPacketLink::connectToLoopback (entries.front().port);
    return link == nullptr ? nullptr : std::make_unique<TcpModuleLink> (std::move (link));
}

#ifndef _WIN32
/** The Unix variant: a SOCK_SEQPACKET socket, one packet per message. */
class UnixModuleLink final : public ModuleLink
{
public:
    explicit UnixModuleLink (int socketFd) : fd (socketFd) {}
    ~UnixModuleLink() override { ::close (fd); }

    bool send (const std::vector<uint8_t>& packet) override
    {
        return ::send (fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t> (packet.size());
    }

    int receive (uint8_t* reply, size_t replySize, int timeoutMs) override
    {
        pollfd entry { fd, POLLIN, 0 };

        if (::poll (&entry, 1, timeoutMs) <= 0)
            return 0;

        const auto received = ::recv (fd, reply, replySize, 0);
        return received > 0 ? static_cast<int> (received) : -1;
    }

    void shutdown() override { ::shutdown (fd, SHUT_RDWR); }

private:
    const int fd;
};

/** The first socket in <folder>/bt/ (by name); empty when there is none. */
std::string findModuleSocket (const std::string& folder)
{
    const std::string btFolder = folder + "/bt";
    std::vector<std::string> sockets;

    if (auto* dir = ::opendir (btFolder.c_str()))
    {
        while (auto* entry = ::readdir (dir))
        {
            const auto path = btFolder + "/" + entry->d_name;
            struct stat info {};

            if (entry->d_name[0] != '.' && ::lstat (path.c_str(), &info) == 0 && S_ISSOCK (info.st_mode))
                sockets.push_back (path);
        }

        ::closedir (dir);
    }

    std::sort (sockets.begin(), sockets.end());
    return sockets.empty() ? std::string() : sockets.front();
}

std::unique_ptr<ModuleLink> connectUnixModule (const std::string& folder)
{
    const auto path = findModuleSocket (folder);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;

    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return nullptr;

    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    const auto fd = ::socket (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return nullptr;

    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return nullptr;
    }

    return std::make_unique<UnixModuleLink> (fd);
}
#endif

/** Connects to the module of the virtual amplifier; null when none is offered. */
std::unique_ptr<ModuleLink> connectToModule()
{
    const auto folder = device::environmentVariable ("ORVIK_VIRTUAL_MIDI");

    if (folder.empty())
        return nullptr;

   #ifndef _WIN32
    if (! device::tcpVariantInUse())
        return connectUnixModule (folder);
   #endif

    return connectTcpModule (folder);
}
} // namespace

//==============================================================================
class CProductionImpl
{
public:
    ~CProductionImpl()
    {
        cancelled = true;

        {
            const std::lock_guard<std::mutex> lock (fdMutex);

            if (module != nullptr)
                module->shutdown(); // wakes a worker waiting for an answer
        }

        joinWorker();
        closeModule();
    }

    void joinWorker()
    {
        if (worker.joinable())
            worker.join();
    }

    void closeModule()
    {
        const std::lock_guard<std::mutex> lock (fdMutex);
        module.reset();
    }

    void emit (bluetoothfw::ControllerEvent event, unsigned int value, unsigned long second = 0)
    {
        if (callback != nullptr && ! cancelled)
            callback (protocol::byteOf (event), second, value, 0);
    }

    /** An error event with text, then an end event with code. */
    void fail (const char* text, unsigned int code)
    {
        std::vector<unsigned short> units (text, text + std::strlen (text));
        units.push_back (0);

        // The address travels in the value, its upper 32 bits (where pointers have 64) in the
        // second argument: an unsigned long has at least 32 bits everywhere, while the fourth
        // argument, a long, has only 32 on 64-bit Windows.
        const auto address = static_cast<uint64_t> (reinterpret_cast<uintptr_t> (units.data()));
        emit (bluetoothfw::ControllerEvent::error, static_cast<unsigned int> (address & 0xFFFFFFFFu),
              static_cast<unsigned long> (address >> 32));
        emit (bluetoothfw::ControllerEvent::end, code);
    }

    /** Sends packet and waits for one answer; its length, or -1 on silence, hang-up or cancel. */
    int exchange (ModuleLink& link, const std::vector<uint8_t>& packet, uint8_t* reply, size_t replySize, int timeoutMs)
    {
        if (! link.send (packet))
            return -1;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! cancelled && std::chrono::steady_clock::now() < deadline)
        {
            const auto received = link.receive (reply, replySize, 100);

            if (received != 0)
                return received;
        }

        return -1;
    }

    void searchModule()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (searchTimeMs);

        // The module may take a moment to appear after the amplifier switched modes.
        while (! cancelled && std::chrono::steady_clock::now() < deadline)
        {
            if (auto link = connectToModule())
            {
                uint8_t reply[16] {};
                const auto length = exchange (*link, { packets::hello }, reply, sizeof (reply), 1000);

                if (length == 5 && reply[0] == packets::ready)
                {
                    {
                        const std::lock_guard<std::mutex> lock (fdMutex);
                        module = std::move (link);
                    }

                    emit (bluetoothfw::ControllerEvent::moduleState, bluetoothfw::moduleReady);
                    return;
                }
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        }
    }

    uint8_t downloadFlags() const
    {
        auto isOn = [this] (const char16_t* key)
        {
            const auto found = settings.find (key);
            return found != settings.end() && found->second == u"1";
        };

        return static_cast<uint8_t> ((isOn (u"FLASH_ERASE") ? packets::flagErase : 0)
                                     | (isOn (u"RESTART") ? packets::flagRestart : 0)
                                     | (isOn (u"PRODUCTION") ? packets::flagProduction : 0));
    }

    void runDownload()
    {
        if (! haveFirmware)
            return fail ("No valid firmware file has been set", endNoFirmware);

        if (module == nullptr)
            return fail ("No Bluetooth module found", endNoModule);

        const auto& payload = firmware.payload;
        const auto total = static_cast<uint32_t> (payload.size());
        uint8_t reply[16] {};

        std::vector<uint8_t> packet (14, 0);
        packet[0] = packets::begin;
        packets::putU32 (&packet[1], total);
        packets::putU32 (&packet[5], firmware.crc);
        std::memcpy (&packet[9], firmware.version.data(), firmware.version.size());
        packet[13] = downloadFlags();

        auto length = exchange (*module, packet, reply, sizeof (reply), replyTimeoutMs);

        if (length >= 1 && reply[0] == packets::refuse)
            return fail ("The Bluetooth module refused the firmware file", endRefused);

        if (length != 1 || reply[0] != packets::accept)
            return fail ("The Bluetooth module stopped answering", endNoAnswer);

        emit (bluetoothfw::ControllerEvent::progress, 0);
        unsigned int lastPercent = 0;

        for (uint32_t offset = 0; offset < total;)
        {
            const auto size = static_cast<uint32_t> (std::min<size_t> (packets::maxChunk, total - offset));
            packet.assign (5, 0);
            packet[0] = packets::data;
            packets::putU32 (&packet[1], offset);
            packet.insert (packet.end(), payload.begin() + offset, payload.begin() + offset + size);

            length = exchange (*module, packet, reply, sizeof (reply), replyTimeoutMs);

            if (length != 5 || reply[0] != packets::ack)
                return fail ("The Bluetooth module stopped answering", endNoAnswer);

            if (packets::getU32 (&reply[1]) != offset + size)
                return fail ("The Bluetooth module lost its place in the download", endOutOfStep);

            offset += size;
            const auto percent = static_cast<unsigned int> (static_cast<uint64_t> (offset) * 100 / total);

            if (percent > lastPercent)
                emit (bluetoothfw::ControllerEvent::progress, lastPercent = percent);
        }

        length = exchange (*module, { packets::end }, reply, sizeof (reply), replyTimeoutMs);

        if (length != 5 || reply[0] != packets::done)
            return fail ("The Bluetooth module stopped answering", endNoAnswer);

        // 0: flashed. Anything else is the module's own failure code, passed on unchanged.
        emit (bluetoothfw::ControllerEvent::end, packets::getU32 (&reply[1]));
    }

    ControllerEventCallback callback = nullptr;
    FirmwareFile firmware;
    bool haveFirmware = false;
    std::map<std::u16string, std::u16string> settings;

    std::mutex fdMutex;     ///< guards module against the destructor's shutdown
    std::unique_ptr<ModuleLink> module;
    std::atomic<bool> cancelled { false };
    std::thread worker;     ///< the library's own thread: searching or downloading
};

//==============================================================================
CProduction::CProduction() : impl (std::make_unique<CProductionImpl>()) {}

CProduction::~CProduction() = default;

int CProduction::Initialize (unsigned int, int (*callback) (int, unsigned long, unsigned int, long))
{
    impl->callback = callback;
    return 0;
}

int CProduction::SetFirmwareFile (const unsigned short* path, DS_FIRMWARE_INFO* info)
{
    impl->haveFirmware = false;

    if (path == nullptr || info == nullptr)
        return -1;

    const auto result = readFirmwareFile (toUtf8 (fromUnits (path)), impl->firmware);

    if (result != FileResult::ok)
        return static_cast<int> (result);

    std::memset (info, 0, sizeof (*info));

    for (size_t i = 0; i < impl->firmware.version.size(); ++i)
        info->version[i] = static_cast<unsigned char> (impl->firmware.version[i]);

    impl->haveFirmware = true;
    return 0;
}

void CProduction::SetConfiguration (const unsigned short* key, const unsigned short* value, int)
{
    if (key != nullptr)
        impl->settings[fromUnits (key)] = fromUnits (value);
}

void CProduction::RefreshDevice (unsigned int)
{
    impl->joinWorker();
    impl->closeModule();
    auto* library = impl.get();
    impl->worker = std::thread ([library] { library->searchModule(); });
}

int CProduction::Download()
{
    impl->joinWorker();
    const auto ready = impl->haveFirmware && impl->module != nullptr;
    auto* library = impl.get();
    impl->worker = std::thread ([library] { library->runDownload(); });
    return ready ? 0 : -1;
}
