#pragma once

#include "protocol/BootloaderNames.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace emulator
{
/** The kinds of reply that --drop-reply can swallow: the bootloader's replies, each the value of
    its protocol::ReplyName, and the numbered answers. */
enum class ReplyKind : uint8_t
{
    retFwStatus = static_cast<uint8_t> (protocol::ReplyName::retFwStatus),
    retFwInfo = static_cast<uint8_t> (protocol::ReplyName::retFwInfo),
    retBattStatus = static_cast<uint8_t> (protocol::ReplyName::retBattStatus),
    retWriteFlash = static_cast<uint8_t> (protocol::ReplyName::retWriteFlash),
    deviceName,
    serialNumber,
    factoryReset
};

/** The bootloader reply kind is; ReplyName::none for a numbered answer. */
protocol::ReplyName bootloaderReplyOf (ReplyKind kind) noexcept;

/** Parses a --drop-reply name (a bootloader reply's wire name such as "RetFwStatus", or "name",
    "serial", "reset"); empty when unknown. */
std::optional<ReplyKind> replyKindFromName (const std::string& name);

/** Faults the virtual amplifier injects on request, so tests can drive the updater's
    error paths. Chunk numbers count 256-byte chunks from image offset 0.
*/
struct FaultOptions
{
    std::set<int> refuseChunkOnce;          ///< refuse the first attempt of these chunks
    std::set<int> refuseChunkAlways;        ///< refuse every attempt of these chunks
    std::set<int> refuseChunkTwice;         ///< refuse the first two attempts of these chunks (a failed update)
    std::set<ReplyKind> dropReplyOnce;      ///< swallow the first reply of these kinds
    bool silentBootloader = false;          ///< ignore every ASCII bootloader command
    bool silentFrames = false;              ///< ignore numbered frames except the identify probe
    bool silentBluetoothReset = false;      ///< ignore the Bluetooth-module factory reset only
    bool noise = false;                     ///< send junk packets before every reply
    std::optional<int> unplugAtChunk;       ///< vanish for good on first receiving this chunk
    bool silentProbe = false;               ///< ignore the identify probe: the amplifier is not found
    bool bluetoothAbsent = false;           ///< the Bluetooth module never offers its endpoint
    bool bluetoothRefuse = false;           ///< the Bluetooth module refuses every download
    std::optional<int> bluetoothStopAtPercent; ///< the module stops answering at this percent
    std::optional<int32_t> bluetoothFailCode;  ///< the module ends a good download with this code
    std::set<int> dropAckChunks;            ///< store these chunks but swallow their first acknowledgement
    std::set<int> duplicateAckChunks;       ///< acknowledge these chunks twice
    std::set<int> staleAckChunks;           ///< repeat the previous chunk's acknowledgement before these chunks' own
    bool splitReplies = false;              ///< send every reply in two packets
    std::optional<int> chatterAtChunk;      ///< on this chunk, answer nothing but endless other messages (once)
    int identifyFlood = 0;                  ///< identify answers for the default slot sent (in one packet) before every bootloader reply
    bool endlessSysex = false;              ///< answer the first message after the identify probe with F0 and then data bytes without end
};
} // namespace emulator
