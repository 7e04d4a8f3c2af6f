#pragma once

#include <cstdint>

namespace protocol
{
/** Layout of a numbered command frame:
    F0 01 <index> <checksum> <kind> <command> <packed payload...> F7
*/
namespace frame
{
    constexpr int indexOffset = 2;
    constexpr int checksumOffset = 3;
    constexpr int kindOffset = 4;
    constexpr int commandOffset = 5;
    constexpr int payloadOffset = 6;
    constexpr int overhead = 7;           ///< header bytes plus the closing F7
    constexpr int maxFrameSize = 1024;    ///< every frame buffer of the updater
    constexpr int maxPayloadSize = 889;   ///< largest payload that fits maxFrameSize
} // namespace frame

/** XOR of the given packed bytes, masked to seven bits. */
uint8_t frameChecksum (const uint8_t* data, int length);

/** Builds a complete frame into output and returns its length (7 + packed payload),
    or 0 when output is null. A null payload or a length <= 0 gives an empty payload.
    The output must hold 7 + packedSize (payloadLength) bytes.
*/
int buildCommandFrame (uint8_t index, uint8_t kind, uint8_t command,
                       const uint8_t* payload, int payloadLength, uint8_t* output);

/** True when data is at least 7 bytes long, starts with F0, ends with F7 and
    byte 3 is the checksum of the bytes between offset 6 and the closing F7.
*/
bool isValidCommandFrame (const uint8_t* data, int length);
} // namespace protocol
