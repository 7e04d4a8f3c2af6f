/*
 * Translates between the bootloader's byte messages and the structs and buffers of the program.
 * Records are read and written field by field at fixed offsets, through little-endian helpers that
 * do not depend on the host's byte order or on alignment. A packed reply goes through decodeRecord
 * first, and the plain bytes it yields are what the fromBytes functions take. For flashing,
 * buildWriteFlashFrame makes one chunk's frame, and acknowledgesChunk later compares a reply with
 * that same frame, so the caller has to keep it until the reply is in.
 */
#include "protocol/BootloaderMessages.h"

#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"

#include <algorithm>
#include <cstring>

namespace protocol::bootloader
{
namespace
{
    uint32_t readU32 (const uint8_t* p)
    {
        // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24
        // would not fit a signed int. The bytes 01 02 00 00 give 513.
        return static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8)
             | (static_cast<uint32_t> (p[2]) << 16) | (static_cast<uint32_t> (p[3]) << 24);
    }

    int32_t readI32 (const uint8_t* p)
    {
        // Two's complement reinterpretation, well defined through memcpy.
        const auto u = readU32 (p);
        int32_t value;
        std::memcpy (&value, &u, sizeof (value));
        return value;
    }

    uint16_t readU16 (const uint8_t* p)
    {
        return static_cast<uint16_t> (p[0] | (p[1] << 8));
    }

    void writeU32 (uint8_t* p, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t> (value >> (8 * i));
    }

    void writeI32 (uint8_t* p, int32_t value)
    {
        uint32_t u;
        std::memcpy (&u, &value, sizeof (u));
        writeU32 (p, u);
    }

    void writeU16 (uint8_t* p, uint16_t value)
    {
        p[0] = static_cast<uint8_t> (value);
        p[1] = static_cast<uint8_t> (value >> 8);
    }

    FourBytes readFour (const uint8_t* p)
    {
        return { p[0], p[1], p[2], p[3] };
    }

    void writeFour (uint8_t* p, const FourBytes& bytes)
    {
        std::memcpy (p, bytes.data(), bytes.size());
    }

    int nameLength (const char* name)
    {
        return static_cast<int> (std::strlen (name));
    }
} // namespace

//==============================================================================
std::string versionText (const FourBytes& version)
{
    return std::to_string (version[0]) + "." + std::to_string (version[1]) + "."
         + std::to_string (version[2]) + "." + std::to_string (version[3]);
}

std::string shortText (const FourBytes& characters)
{
    std::string text;

    for (auto c : characters)
    {
        if (c == 0)
            break;

        text += static_cast<char> (c);
    }

    return text;
}

//==============================================================================
FwInfo FwInfo::fromBytes (const uint8_t* bytes)
{
    FwInfo info;
    info.deviceName = readFour (bytes + 0);
    info.bootloaderVersion = readFour (bytes + 4);
    info.fwVersion = readFour (bytes + 8);
    info.fwLength = readI32 (bytes + 12);
    info.checksum = readI32 (bytes + 16);

    for (size_t i = 0; i < info.sectors.size(); ++i)
    {
        // Eight sectors of 8 bytes fill offsets 20 to 83; the last one has its length at 76 and
        // its checksum at 80. toBytes has to use the same offsets.
        info.sectors[i].length = readI32 (bytes + 20 + 8 * i);
        info.sectors[i].checksum = readI32 (bytes + 24 + 8 * i);
    }

    info.deviceTypeCode = readI32 (bytes + 84);
    info.btVersion = readFour (bytes + 88);
    return info;
}

void FwInfo::toBytes (uint8_t* output) const
{
    writeFour (output + 0, deviceName);
    writeFour (output + 4, bootloaderVersion);
    writeFour (output + 8, fwVersion);
    writeI32 (output + 12, fwLength);
    writeI32 (output + 16, checksum);

    for (size_t i = 0; i < sectors.size(); ++i)
    {
        writeI32 (output + 20 + 8 * i, sectors[i].length);
        writeI32 (output + 24 + 8 * i, sectors[i].checksum);
    }

    writeI32 (output + 84, deviceTypeCode);
    writeFour (output + 88, btVersion);
}

std::string FwInfo::hardwareText() const
{
    std::string name;

    for (auto c : deviceName)
        name += c >= 0x20 && c < 0x7F ? static_cast<char> (c) : '?';

    return name + ", device type " + std::to_string (deviceTypeCode);
}

BattStatus BattStatus::fromBytes (const uint8_t* bytes)
{
    BattStatus status;
    status.voltage = readU16 (bytes + 0);
    status.temperatureAdc = readU16 (bytes + 2);

    const auto bits = readU32 (bytes + 4);
    static_assert (sizeof (float) == sizeof (uint32_t), "IEEE single precision expected");
    // The four bytes are the float's bit pattern, so they are copied rather than converted as a
    // number.
    std::memcpy (&status.temperature, &bits, sizeof (float));
    return status;
}

void BattStatus::toBytes (uint8_t* output) const
{
    writeU16 (output + 0, voltage);
    writeU16 (output + 2, temperatureAdc);

    uint32_t bits;
    std::memcpy (&bits, &temperature, sizeof (bits));
    writeU32 (output + 4, bits);
}
//==============================================================================
int buildCommand (const char* name, MessageBuffer& buffer)
{
    const auto length = nameLength (name);
    buffer[0] = protocol::sysex::start;
    std::memcpy (buffer.data() + 1, name, static_cast<size_t> (length));
    buffer[static_cast<size_t> (length + 1)] = protocol::sysex::end;
    // "GetFwInfo" has 9 characters: F0 goes to 0, F7 to 10, and the length is 11. Bytes after the
    // F7 keep what the buffer held before.
    return length + 2;
}

bool decodeRecord (const MessageBuffer& reply, int replyLength, int payloadStart,
                   int recordSize, uint8_t* record)
{
    // The search below must not run past the buffer, even when replyLength is larger than it.
    const auto end = std::min (replyLength, bufferSize);
    auto payloadEnd = payloadStart;

    // Packed bytes stay below 0x80, so the first F7 cannot be part of the record. Without an F7,
    // the payload runs to the end of the reply.
    while (payloadEnd < end && reply[static_cast<size_t> (payloadEnd)] != protocol::sysex::end)
        ++payloadEnd;

    if (payloadEnd <= payloadStart)
        return false;

    // Unpacking yields fewer bytes than it reads, so a buffer of the reply's size is large enough.
    MessageBuffer decoded {};
    const auto decodedLength = protocol::decodeSevenBits (reply.data() + payloadStart, decoded.data(),
                                                    payloadEnd - payloadStart);

    // A longer record is accepted, and only its first recordSize bytes are copied. On failure,
    // record is left untouched.
    if (decodedLength < recordSize)
        return false;

    std::memcpy (record, decoded.data(), static_cast<size_t> (recordSize));
    return true;
}

//==============================================================================
int buildWriteFlashFrame (const uint8_t* image, int imageSize, int offset, MessageBuffer& buffer)
{
    using namespace writeflash;

    // Checked before anything is written, so a result of 0 leaves buffer as it was. The size limit
    // also keeps each offset within the four groups of 7 bits.
    if (image == nullptr || offset < 0 || offset >= imageSize || imageSize >= maxImageSize)
        return 0;

    // Used for the F0 and the name only: its closing F7 lands at 11, where the first offset group
    // overwrites it.
    buildCommand (protocol::names::writeFlash, buffer);

    // The lowest seven bits go first: offset 256 is 2 * 128 and becomes 00 02 00 00.
    for (int group = 0; group < 4; ++group)
        buffer[static_cast<size_t> (offsetPosition + group)] = static_cast<uint8_t> ((offset >> (7 * group)) & protocol::sysex::dataMask);

    // An image of 1000 bytes carries 232 in its last chunk, at offset 768. The rest of the block
    // stays zero and adds nothing to the sum.
    const auto carried = std::min (chunkSize, imageSize - offset);
    uint8_t block[blockSize] = {};
    unsigned sum = 0;

    for (int i = 0; i < carried; ++i)
    {
        block[i] = image[offset + i];
        sum += block[i];
    }

    block[chunkSize] = static_cast<uint8_t> (sum & 0xFF);

    const auto packed = protocol::encodeSevenBits (buffer.data() + blockPosition, block, blockSize);
    // With 294 packed bytes from position 15, the F7 lands at 309, the last of the frame's 310
    // bytes.
    buffer[static_cast<size_t> (blockPosition + packed)] = protocol::sysex::end;
    return carried;
}

bool acknowledgesChunk (const uint8_t* reply, int length, const MessageBuffer& frame)
{
    using namespace writeflash;

    // The length check guarantees that the status byte at 18 is there as well, but its value is
    // not looked at: a refused chunk matches too, so the caller has to read the status itself.
    return reply != nullptr && length > statusPosition && std::memcmp (reply + ackOffsetPosition, frame.data() + offsetPosition, 4) == 0;
}
} // namespace protocol::bootloader
