/*
 * Turns a folder of small text files into a sorted list of names and loopback ports. Listing reads
 * each regular file up to a size cap and passes its text to a strict parser; an entry that fails
 * either step is left out. Nothing is cached, so each call shows the folder as it is then.
 */
#include "device/TcpPortFolder.h"

#include "platform/LocalSocket.h"
#include "platform/Utf8SystemCalls.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace device
{
namespace
{
    constexpr const char* loopbackPrefix = "127.0.0.1:";
    constexpr size_t maxEntrySize = 64; ///< an entry is one short line; anything larger is not one

    std::filesystem::path pathFromUtf8 (const std::string& utf8)
    {
        return std::filesystem::u8path (utf8);
    }
} // namespace

std::optional<uint16_t> parseAddress (const std::string& text)
{
    auto end = text.size();

    if (end > 0 && text[end - 1] == '\n')
        --end;

    if (end > 0 && text[end - 1] == '\r')
        --end;

    const std::string prefix (loopbackPrefix);

    // One to five characters must follow the prefix, so port reaches 99999 at most and cannot
    // overflow.
    if (end <= prefix.size() || text.compare (0, prefix.size(), prefix) != 0 || end - prefix.size() > 5)
        return std::nullopt;

    uint32_t port = 0;

    for (auto i = prefix.size(); i < end; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;

        port = port * 10 + static_cast<uint32_t> (text[i] - '0');
    }

    if (port == 0 || port > 65535)
        return std::nullopt;

    return static_cast<uint16_t> (port);
}

std::string formatAddress (uint16_t port)
{
    return std::string (loopbackPrefix) + std::to_string (port) + "\n";
}

std::optional<uint16_t> readAddressFile (const std::string& path)
{
    try
    {
        std::ifstream stream (pathFromUtf8 (path), std::ios::binary);

        if (! stream)
            return std::nullopt;

        // One byte over the limit is asked for, so a longer file shows up as length 65 without
        // being read whole.
        char text[maxEntrySize + 1] {};
        stream.read (text, static_cast<std::streamsize> (sizeof (text)));
        const auto length = static_cast<size_t> (stream.gcount());

        if (length > maxEntrySize)
            return std::nullopt;

        return parseAddress (std::string (text, length));
    }
    catch (const std::exception&)
    {
        return std::nullopt; // a path that is not valid UTF-8
    }
}

std::vector<Entry> listEntries (const std::string& folder)
{
    std::vector<Entry> entries;

    try
    {
        std::error_code error;

        for (std::filesystem::directory_iterator it (pathFromUtf8 (folder), error), end; ! error && it != end; it.increment (error))
        {
            if (! it->is_regular_file (error))
                continue;

            const auto name = it->path().filename().u8string();

            if (const auto port = readAddressFile (it->path().u8string()))
                entries.push_back ({ name, *port });
        }
    }
    catch (const std::exception&)
    {
        // A throw midway gives an empty list, not a partial one.
        entries.clear();
    }

    // Directory order is unspecified, and callers pick ports by position.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

std::string environmentVariable (const char* name)
{
    return platform::environmentVariable (name);
}

bool tcpVariantInUse()
{
    return ! platform::hasLocalSockets() || environmentVariable ("ORVIK_VIRTUAL_MIDI_TRANSPORT") == "tcp";
}
} // namespace device
