#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Reads the resources of a 64-bit Windows executable (PE32+), so the tests can check what the
// build put into the .exe without any Windows tool.

namespace peresources
{
constexpr uint32_t typeIcon = 3, typeGroupIcon = 14, typeVersion = 16, typeManifest = 24;

/** One resource: its numeric id (0 for a named one) and its bytes. */
struct Resource
{
    uint32_t id;
    std::string bytes;
};

using Resources = std::map<uint32_t, std::vector<Resource>>; ///< by resource type

inline uint32_t readU16 (const std::string& data, size_t at)
{
    return at + 2 <= data.size() ? static_cast<uint32_t> (static_cast<uint8_t> (data[at]) | static_cast<uint8_t> (data[at + 1]) << 8) : 0;
}

inline uint32_t readU32 (const std::string& data, size_t at)
{
    return readU16 (data, at) | readU16 (data, at + 2) << 16;
}

/** The resources of the executable's bytes; empty when they cannot be read. */
inline Resources read (const std::string& exe)
{
    Resources resources;

    if (exe.size() < 0x40 || exe.compare (0, 2, "MZ") != 0)
        return resources;

    const auto pe = readU32 (exe, 0x3C);

    if (exe.compare (pe, 4, std::string ("PE\0\0", 4)) != 0)
        return resources;

    const auto sectionCount = readU16 (exe, pe + 6);
    const auto optionalSize = readU16 (exe, pe + 20);
    const auto optional = pe + 24;

    if (readU16 (exe, optional) != 0x20B) // PE32+
        return resources;

    const auto resourceRva = readU32 (exe, optional + 112 + 2 * 8);
    const auto sections = optional + optionalSize;

    auto fileOffset = [&] (uint32_t rva) -> size_t
    {
        for (uint32_t i = 0; i < sectionCount; ++i)
        {
            const auto section = sections + i * 40;
            const auto start = readU32 (exe, section + 12);
            const auto size = std::max (readU32 (exe, section + 8), readU32 (exe, section + 16));

            if (rva >= start && rva < start + size)
                return readU32 (exe, section + 20) + (rva - start);
        }

        return std::string::npos;
    };

    const auto root = fileOffset (resourceRva);

    if (root == std::string::npos)
        return resources;

    // Three levels: type, name, language. Offsets with the top bit set lead to a subdirectory.
    auto entries = [&] (size_t directory)
    {
        std::vector<std::pair<uint32_t, uint32_t>> list;
        const auto count = readU16 (exe, directory + 12) + readU16 (exe, directory + 14);

        for (uint32_t i = 0; i < count && i < 4096; ++i)
            list.emplace_back (readU32 (exe, directory + 16 + i * 8), readU32 (exe, directory + 20 + i * 8));

        return list;
    };

    for (const auto& [type, typeTarget] : entries (root + 0))
    {
        if ((typeTarget & 0x80000000u) == 0)
            continue;

        for (const auto& [name, nameTarget] : entries (root + (typeTarget & 0x7FFFFFFFu)))
        {
            if ((nameTarget & 0x80000000u) == 0)
                continue;

            for (const auto& language : entries (root + (nameTarget & 0x7FFFFFFFu)))
            {
                const auto leaf = root + (language.second & 0x7FFFFFFFu);
                const auto data = fileOffset (readU32 (exe, leaf));
                const auto size = readU32 (exe, leaf + 4);

                if (data != std::string::npos && data + size <= exe.size())
                    resources[type].push_back ({ (name & 0x80000000u) != 0 ? 0 : name, exe.substr (data, size) });
            }
        }
    }

    return resources;
}

/** text as UTF-16LE bytes, for finding strings in a version block. */
inline std::string utf16 (const std::string& ascii)
{
    std::string out;

    for (auto c : ascii)
        out += { c, '\0' };

    return out;
}

/** The value of a string in a version block: the UTF-16 text after key and its padding. */
inline std::string versionString (const std::string& block, const std::string& key)
{
    auto at = block.find (utf16 (key) + std::string (2, '\0'));

    if (at == std::string::npos)
        return {};

    at += (key.size() + 1) * 2;

    while (at % 4 != 0)
        at += 2; // values are aligned to 32 bits

    std::string value;

    for (; at + 1 < block.size() && (block[at] != 0 || block[at + 1] != 0); at += 2)
        value += block[at];

    return value;
}
} // namespace peresources
