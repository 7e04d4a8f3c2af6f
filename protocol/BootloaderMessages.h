#pragma once

#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"

#include <array>
#include <cstdint>
#include <string>

/** The messages of the amplifier's bootloader: plain ASCII names inside a SysEx message,
    F0 <name> [payload] F7, and the records its replies carry. Building and reading them only;
    session/Bootloader.h sends them and waits for the replies.
*/
namespace protocol::bootloader
{
/** Size of every send and reply buffer of a bootloader exchange. */
constexpr int bufferSize = 512;
using MessageBuffer = std::array<uint8_t, bufferSize>;

/** Milliseconds to wait for each reply. */
constexpr int replyTimeoutMs = 3000;

/** Milliseconds one wait for a reply may last in all, while other messages keep coming. */
constexpr int wholeReplyWaitMs = 10 * replyTimeoutMs;

/** A four-byte version (a.b.c.d) or a four-character text as stored in a record. */
using FourBytes = std::array<uint8_t, 4>;

/** Shows a four-byte version as its bytes in decimal, in storage order: "1.13.0.189". */
std::string versionText (const FourBytes& version);

/** Shows a four-character field up to its first zero byte ("12" for '1' '2' 0 0). */
std::string shortText (const FourBytes& characters);

/** One sector of the firmware: its length in 32-bit words and its checksum. */
struct SectorInfo
{
    int32_t length = 0;
    int32_t checksum = 0;
};

/** The 92-byte firmware-information record (also stored in every image at offset 1024,
    protocol::fwInfoImageOffset).
    All multi-byte fields are little-endian on the wire.
*/
struct FwInfo
{
    static constexpr int size = 92;
    static constexpr int numSectors = 8;

    FourBytes deviceName {};          ///< four ASCII characters
    FourBytes bootloaderVersion {};   ///< a.b.c.d
    FourBytes fwVersion {};           ///< MCU firmware version, a.b.c.d
    int32_t fwLength = 0;             ///< firmware length in 32-bit words
    int32_t checksum = 0;             ///< checksum of the installed image
    std::array<SectorInfo, numSectors> sectors {};
    int32_t deviceTypeCode = 0;
    FourBytes btVersion {};           ///< Bluetooth module version, up to four characters

    /** Reads the record from size bytes. */
    static FwInfo fromBytes (const uint8_t* bytes);

    /** Writes the record's size bytes to output. */
    void toBytes (uint8_t* output) const;

    std::string mcuVersionText() const { return versionText (fwVersion); }
    std::string btVersionText() const { return shortText (btVersion); }

    /** True when both records describe the same hardware: the same device name and device
        type code. An image carries the hardware it is made for; an amplifier reports its own. */
    bool isSameHardwareAs (const FwInfo& other) const noexcept
    {
        return deviceName == other.deviceName && deviceTypeCode == other.deviceTypeCode;
    }

    /** The hardware as a user reads it: "OGO1, device type 10" (unprintable name bytes as '?'). */
    std::string hardwareText() const;
};

/** The 8-byte battery record, values as the amplifier reports them. */
struct BattStatus
{
    static constexpr int size = 8;

    uint16_t voltage = 0;
    uint16_t temperatureAdc = 0;   ///< raw converter reading
    float temperature = 0.0f;

    static BattStatus fromBytes (const uint8_t* bytes);
    void toBytes (uint8_t* output) const;
};

/** Builds a command without payload (F0 <name> F7) into buffer; returns its length. */
int buildCommand (const char* name, MessageBuffer& buffer);

/** Decodes the seven-bit packed record that starts at payloadStart of a reply and ends at its
    first F7 into record. Returns false when it yields fewer than recordSize bytes: the missing
    fields were never sent, so they must not be reported as zeros. */
bool decodeRecord (const MessageBuffer& reply, int replyLength, int payloadStart, int recordSize, uint8_t* record);

/** The WriteFlash frame: F0 "WriteFlash", the chunk's byte offset in four seven-bit groups,
    then a 257-byte block (256 image bytes, zero-padded in the last chunk, and the low 8 bits
    of their sum) packed into 294 bytes, and F7.
*/
namespace writeflash
{
    constexpr int chunkSize = 256;
    constexpr int blockSize = chunkSize + 1;
    constexpr int offsetPosition = protocol::payloadStart (protocol::names::writeFlash);       ///< 11: the four offset groups
    constexpr int blockPosition = offsetPosition + 4;                                  ///< 15: the packed block
    constexpr int frameSize = blockPosition + protocol::packedSize (blockSize) + 1;          ///< 310, the closing F7 included
    constexpr int ackOffsetPosition = protocol::payloadStart (protocol::names::retWriteFlash); ///< 14, in a "RetWriteFlash": the chunk's four offset groups echoed
    constexpr int statusPosition = ackOffsetPosition + 4;                              ///< 18, in a "RetWriteFlash": 1 = chunk accepted

    static_assert (frameSize == 310, "a WriteFlash frame is 310 bytes");

    /** Largest image the 28-bit offset can address, plus one. */
    constexpr int64_t maxImageSize = int64_t { 1 } << 28;
} // namespace writeflash

/** Builds the WriteFlash frame for the chunk at offset of an image of imageSize bytes into
    buffer (which must be cleared by the caller if it wants zeros around the frame).

    Returns the number of image bytes the chunk carries (1-256), or 0 when offset is not
    inside the image or the image is too large for the offset field.
*/
int buildWriteFlashFrame (const uint8_t* image, int imageSize, int offset, MessageBuffer& buffer);

/** True when reply (length bytes), a "RetWriteFlash" (protocol::classifyMessage() has said so),
    echoes the offset groups of the WriteFlash frame in frame, i.e. acknowledges that chunk and
    no other. */
bool acknowledgesChunk (const uint8_t* reply, int length, const MessageBuffer& frame);
} // namespace protocol::bootloader
