/*
 * Builds the bootloader's replies as complete SysEx messages and takes its commands apart, without
 * keeping any state. Records are laid out as little-endian bytes, then packed to seven bits,
 * because a SysEx data byte must stay below 0x80, and finally framed with the ASCII name. The
 * status and WriteFlash replies skip the packing, so their callers have to pass values that are
 * already seven-bit. Parsing checks the length before it reads the bytes that depend on it.
 */
#include "tools/emulator/BootloaderReplies.h"

#include "protocol/BootloaderMessages.h"
#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"

#include <algorithm>
#include <cstring>

namespace emulator::bootloaderwire
{
namespace
{
    // Shifting makes the order independent of the host: 0x01020304 is written as 04 03 02 01.
    void putLe32 (uint8_t* output, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            output[i] = static_cast<uint8_t> (value >> (8 * i));
    }

    // Copies the bit pattern and hands it to the unsigned overload, so -1 becomes FF FF FF FF.
    void putLe32 (uint8_t* output, int32_t value)
    {
        uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        putLe32 (output, bits);
    }

    /** F0, the name, the raw payload, F7. */
    Bytes asciiMessage (const char* name, const uint8_t* payload, size_t payloadLength)
    {
        const auto nameLength = std::strlen (name);
        Bytes message (nameLength + payloadLength + 2);
        message.front() = protocol::sysex::start;
        std::memcpy (message.data() + 1, name, nameLength);

        // An empty payload may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (payloadLength > 0)
            std::memcpy (message.data() + 1 + nameLength, payload, payloadLength);

        message.back() = protocol::sysex::end;
        return message;
    }

    /** F0, the name, the record seven-bit packed, F7. */
    Bytes packedRecordMessage (const char* name, const uint8_t* record, int recordLength)
    {
        Bytes packed (static_cast<size_t> (protocol::packedSize (recordLength)));
        protocol::encodeSevenBits (packed.data(), record, recordLength);
        return asciiMessage (name, packed.data(), packed.size());
    }
} // namespace

// A longer name that begins with this one matches as well; isCommand() tells them apart by the
// exact length.
bool startsWithName (const uint8_t* message, int length, const char* name)
{
    const auto nameLength = static_cast<int> (std::strlen (name));

    return message != nullptr && length >= 1 + nameLength && message[0] == protocol::sysex::start
        && std::memcmp (message + 1, name, static_cast<size_t> (nameLength)) == 0;
}

bool isCommand (const uint8_t* message, int length, const char* name, int payloadLength)
{
    const auto nameLength = static_cast<int> (std::strlen (name));

    // The first test has to come first: it rules out a null message and a length too small for the
    // index in the last test. The payload bytes themselves are not examined.
    return startsWithName (message, length, name) && length == 2 + nameLength + payloadLength
        && message[length - 1] == protocol::sysex::end;
}

// Version, length and checksum sit at 8, 12 and 16, the same places where EmulatedFlash reads them
// in an image's information block.
std::array<uint8_t, 92> encodeFwInfo (const FwInfoValues& values)
{
    std::array<uint8_t, 92> record {};
    std::memcpy (record.data(), values.deviceName.data(), 4);
    std::memcpy (record.data() + 4, values.bootloaderVersion.data(), 4);
    std::memcpy (record.data() + 8, values.fwVersion.data(), 4);
    putLe32 (record.data() + 12, values.fwLength);
    putLe32 (record.data() + 16, values.checksum);
    // Bytes 20-83, the eight sector length/checksum pairs, stay zero.
    putLe32 (record.data() + 84, values.deviceTypeCode);
    // Four characters such as "1.06" fill the field without a closing zero; "1.0" leaves the last
    // byte zero.
    std::memcpy (record.data() + 88, values.btVersion.data(), std::min<size_t> (4, values.btVersion.size()));
    return record;
}

std::array<uint8_t, 8> encodeBattStatus (const BatteryValues& battery)
{
    static_assert (sizeof (float) == 4, "the record holds an IEEE single");
    std::array<uint8_t, 8> record {};
    // Low byte first: 3700 is 0x0E74 and goes out as 74 0E.
    record[0] = static_cast<uint8_t> (battery.voltage);
    record[1] = static_cast<uint8_t> (battery.voltage >> 8);
    record[2] = static_cast<uint8_t> (battery.temperatureAdc);
    record[3] = static_cast<uint8_t> (battery.temperatureAdc >> 8);
    // The float travels as its bit pattern, not as a rounded number: 25.5 is 0x41CC0000, written
    // as 00 00 CC 41.
    uint32_t bits = 0;
    std::memcpy (&bits, &battery.temperature, sizeof (bits));
    putLe32 (record.data() + 4, bits);
    return record;
}

Bytes retFwStatus (uint8_t status)
{
    return asciiMessage (protocol::names::retFwStatus, &status, 1);
}

Bytes retFwInfo (const FwInfoValues& values)
{
    const auto record = encodeFwInfo (values);
    return packedRecordMessage (protocol::names::retFwInfo, record.data(), static_cast<int> (record.size()));
}

Bytes retBattStatus (const BatteryValues& battery)
{
    const auto record = encodeBattStatus (battery);
    return packedRecordMessage (protocol::names::retBattStatus, record.data(), static_cast<int> (record.size()));
}

// The groups go out unpacked, which works because parseWriteFlash() has masked them to seven bits.
Bytes retWriteFlash (const std::array<uint8_t, 4>& offsetGroups, uint8_t status)
{
    uint8_t payload[5] = { offsetGroups[0], offsetGroups[1], offsetGroups[2], offsetGroups[3], status };
    return asciiMessage (protocol::names::retWriteFlash, payload, sizeof (payload));
}

// The two results answer different questions: the return value says whether there is an offset to
// reply to, wellFormed whether the block may be used. When wellFormed is false the block stays
// zero.
bool parseWriteFlash (const uint8_t* message, int length, WriteFlashRequest& request)
{
    constexpr int offsetStart = protocol::bootloader::writeflash::offsetPosition;
    constexpr int blockStart = protocol::bootloader::writeflash::blockPosition;
    constexpr int packedBlockSize = protocol::packedSize (protocol::bootloader::writeflash::blockSize);

    // Needed for a request object used twice, since the offset is collected with |= below.
    request = {};

    if (! startsWithName (message, length, protocol::names::writeFlash) || length < blockStart)
        return false;

    bool sevenBitData = true;

    for (int i = 0; i < 4; ++i)
    {
        // Echoed in the reply, so kept to seven bits even when a damaged frame had more.
        request.offsetGroups[static_cast<size_t> (i)] = static_cast<uint8_t> (message[offsetStart + i] & protocol::sysex::dataMask);
        sevenBitData = sevenBitData && message[offsetStart + i] <= protocol::sysex::dataMask;
        // The lowest group comes first: groups 0, 2, 0, 0 give 2 << 7 = 256, the start of the
        // second chunk.
        request.offset |= static_cast<uint32_t> (message[offsetStart + i] & protocol::sysex::dataMask) << (7 * i);
    }

    if (length != protocol::bootloader::writeflash::frameSize || message[length - 1] != protocol::sysex::end)
        return true;

    for (int i = blockStart; i < blockStart + packedBlockSize; ++i)
        sevenBitData = sevenBitData && message[i] <= protocol::sysex::dataMask;

    if (! sevenBitData)
        return true;

    // The sum byte is unpacked along with the 256 data bytes but not compared here.
    protocol::decodeSevenBits (message + blockStart, request.block.data(), packedBlockSize);
    request.wellFormed = true;
    return true;
}
} // namespace emulator::bootloaderwire
