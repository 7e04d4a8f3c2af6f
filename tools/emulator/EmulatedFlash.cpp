/*
 * Holds the flash as a byte vector whose size is the image length, and derives the word count, the
 * checksum and the soundness check from it. Writes have to come in rising order after erase(),
 * because each one sets the end of the vector anew. imageProblem() compares the derived values
 * with those stored inside the image, and saveTo() writes the bytes out as they are.
 */
#include "tools/emulator/EmulatedFlash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace emulator
{
void EmulatedFlash::erase()
{
    bytes.clear();
}

void EmulatedFlash::writeChunk (uint32_t offset, const uint8_t* data, int length)
{
    if (data == nullptr || length <= 0)
        return;

    // Chunks arrive in order, so this one is the image's last so far: everything before its
    // offset counts whole (zeros included), and the chunk itself up to its last non-zero byte.
    int used = length;

    while (used > 0 && data[used - 1] == 0)
        --used;

    // A chunk at offset 256 whose last non-zero byte is at index 9 makes the image 266 bytes long.
    // Zeros cut from the end of one chunk come back when the next chunk's resize fills the gap.
    const auto end = static_cast<size_t> (offset) + static_cast<size_t> (used);
    bytes.resize (end, 0);
    std::memcpy (bytes.data() + offset, data, static_cast<size_t> (used));
}

int32_t EmulatedFlash::lengthInWords() const noexcept
{
    // Bytes after the last whole word do not count: 266 bytes are 66 words.
    return static_cast<int32_t> (bytes.size() / 4);
}

int32_t EmulatedFlash::imageChecksum() const noexcept
{
    // Unsigned, so that the sum wraps modulo 2^32; overflow of a signed sum would be undefined.
    uint32_t sum = 0;
    const auto words = bytes.size() / 4;

    for (size_t word = 0; word < words; ++word)
    {
        const auto offset = word * 4;

        // The block holds the checksum itself, so including it would make the sum depend on its
        // own result. Words 256 to 278 are left out.
        if (offset >= static_cast<size_t> (infoBlockOffset)
            && offset < static_cast<size_t> (infoBlockOffset + infoBlockSize))
            continue;

        sum += static_cast<uint32_t> (bytes[offset]) | static_cast<uint32_t> (bytes[offset + 1]) << 8
             | static_cast<uint32_t> (bytes[offset + 2]) << 16 | static_cast<uint32_t> (bytes[offset + 3]) << 24;
    }

    int32_t result = 0;
    std::memcpy (&result, &sum, sizeof (result));
    return result;
}

std::string EmulatedFlash::imageProblem() const
{
    // At least 1116 bytes are needed, which also keeps the field reads below inside the vector.
    if (bytes.size() < static_cast<size_t> (infoBlockOffset + infoBlockSize))
        return "the image (" + std::to_string (bytes.size()) + " bytes) ends before its information block";

    auto fieldAt = [this] (size_t offset)
    {
        uint32_t value = 0;

        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t> (bytes[offset + i]) << (8 * i);

        int32_t result = 0;
        std::memcpy (&result, &value, sizeof (result));
        return result;
    };

    const auto fwLength = fieldAt (static_cast<size_t> (infoBlockOffset) + 12);
    const auto checksum = fieldAt (static_cast<size_t> (infoBlockOffset) + 16);

    if (fwLength != lengthInWords())
        return "fwLength says " + std::to_string (fwLength) + " words, the flash holds " + std::to_string (lengthInWords());

    if (checksum != imageChecksum())
        return "checksum says " + std::to_string (checksum) + ", the flash sums to " + std::to_string (imageChecksum());

    return {};
}

bool EmulatedFlash::saveTo (const std::string& path, std::string& error) const
{
    // The same folder keeps the rename within one file system, and the process ID keeps two
    // emulators from sharing a temporary file.
    const auto temporary = path + ".tmp" + std::to_string (::getpid());
    auto* file = std::fopen (temporary.c_str(), "wb");

    if (file == nullptr)
    {
        error = "cannot write " + temporary + ": " + std::strerror (errno);
        return false;
    }

    const auto written = bytes.empty() ? 0 : std::fwrite (bytes.data(), 1, bytes.size(), file);
    // Buffered data may reach the disk only now, so a full disk can show up here although fwrite()
    // took every byte.
    const auto closed = std::fclose (file) == 0;

    if (written != bytes.size() || ! closed)
    {
        error = "cannot write " + temporary + ": " + std::strerror (errno);
        std::remove (temporary.c_str());
        return false;
    }

    if (std::rename (temporary.c_str(), path.c_str()) != 0)
    {
        error = "cannot rename " + temporary + " to " + path + ": " + std::strerror (errno);
        std::remove (temporary.c_str());
        return false;
    }

    return true;
}
} // namespace emulator
