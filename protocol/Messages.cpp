/*
 * Copies a string's bytes into a caller's buffer and back by explicit length, so no terminator is
 * involved.
 */
#include "protocol/Messages.h"

#include <cstring>

namespace protocol::bootloader
{
bool StdStringPacker::pack (uint8_t* buffer, int capacity, uint8_t*& data, int& length)
{
    // A negative capacity is refused before the cast could turn it into a huge size.
    if (buffer == nullptr || capacity < 0 || value.size() > static_cast<size_t> (capacity))
        return false;

    std::memcpy (buffer, value.data(), value.size());
    data = buffer;
    length = static_cast<int> (value.size());
    return true;
}

bool StdStringPacker::unpack (const uint8_t* data, int length)
{
    if (length < 0 || (data == nullptr && length > 0))
        return false;

    // Null data gets this far only with length 0, so assign never sees it.
    if (length == 0)
        value.clear();
    else
        value.assign (reinterpret_cast<const char*> (data), static_cast<size_t> (length));

    return true;
}
} // namespace protocol::bootloader
