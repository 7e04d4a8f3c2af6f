#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

/** The wire's vocabulary in one place: the bytes that frame a message, the kinds and commands
    of the numbered frames, the bootloader's message names, the firmware status values and the
    identify probe.

    Every value here is fixed by what the amplifier sends, accepts or reports; the layouts built
    from them are described in docs/protocol.md. Plain constants only, so every layer and tool can share it.
*/
namespace protocol
{
/** The byte an enum class stands for on the wire. */
template <typename Enum>
constexpr auto byteOf (Enum value) noexcept
{
    return static_cast<std::underlying_type_t<Enum>> (value);
}

//==============================================================================
/** The System Exclusive envelope every message of the amplifier travels in. */
namespace sysex
{
    constexpr uint8_t start = 0xF0;      ///< opens a message
    constexpr uint8_t end = 0xF7;        ///< closes it
    constexpr uint8_t dataMask = 0x7F;   ///< every byte in between stays below 0x80
} // namespace sysex

//==============================================================================
/** The byte after F0 that marks a numbered command frame: F0 01 <index> <checksum> <kind>
    <command> <seven-bit packed payload> F7 (protocol/CommandFrame.h). */
constexpr uint8_t numberedFrameMarker = 0x01;

/** The kind byte of a numbered frame: who speaks, and about what. */
enum class FrameKind : uint8_t
{
    request = 0x02,        ///< the updater asks (identify, device name, serial number); also the serial number's answer
    answer = 0x03,         ///< the amplifier answers the identify probe and the device-name request
    resetRequest = 0x09,   ///< the updater asks for a factory reset; the command byte names what is reset
    resetAnswer = 0x10     ///< the amplifier confirms a factory reset
};

/** The command byte of a numbered frame of kind request or answer. */
enum class FrameCommand : uint8_t
{
    deviceName = 0x11,     ///< the amplifier's name as text
    identify = 0x12,       ///< the identify probe and its answer
    serialNumber = 0x23    ///< the serial number as text
};

/** The command byte of a reset request: what goes back to factory state. */
enum class ResetTarget : uint8_t
{
    mcu = 0x00,            ///< the amplifier's own processor and settings
    bluetooth = 0x01       ///< the Bluetooth module
};

//==============================================================================
/** The identify probe discovery sends on every output that might be an amplifier: a numbered
    request on slot 0 with command identify and no payload, so its checksum is 0. An amplifier
    answers with a numbered frame of kind answer and the same command, carrying its identity. */
namespace identify
{
    constexpr uint8_t probeSlot = 0;
    constexpr uint8_t probe[] = { sysex::start, numberedFrameMarker, probeSlot, 0x00,
                                  byteOf (FrameKind::request), byteOf (FrameCommand::identify), sysex::end };
    constexpr int probeSize = static_cast<int> (sizeof (probe));
} // namespace identify

//==============================================================================
/** What "SetFwStatus" asks of the amplifier and "RetFwStatus" reports: which program runs. */
enum class FwStatus : uint8_t
{
    /** The bootloader runs and takes "WriteFlash" chunks. Switching to it makes the amplifier
        re-enumerate on USB, and a new image may start at offset 0. */
    updateMode = 0,

    /** The firmware runs. Asked for after an update, the bootloader starts the new image only
        when it is whole and sound; otherwise it stays in update mode with the old version. */
    runFirmware = 1,

    /** The amplifier hands its Bluetooth module to the download library, which then flashes
        the module; a flashed and restarted module brings the amplifier back to runFirmware. */
    bluetoothUpdateMode = 2
};

//==============================================================================
/** The bootloader's messages: F0, the ASCII name, a payload, F7 (protocol/BootloaderMessages.h).
    The amplifier answers each Get... with the matching Ret..., "SetFwStatus" with nothing. In
    code they are protocol::BootloaderCommand and protocol::ReplyName (protocol/BootloaderNames.h). */
namespace names
{
    constexpr char getFwStatus[] = "GetFwStatus";
    constexpr char retFwStatus[] = "RetFwStatus";       ///< one raw status byte
    constexpr char setFwStatus[] = "SetFwStatus";       ///< one raw status byte
    constexpr char getFwInfo[] = "GetFwInfo";
    constexpr char retFwInfo[] = "RetFwInfo";           ///< the 92-byte record, seven-bit packed
    constexpr char getBattStatus[] = "GetBattStatus";
    constexpr char retBattStatus[] = "RetBattStatus";   ///< the 8-byte record, seven-bit packed
    constexpr char writeFlash[] = "WriteFlash";         ///< offset groups and a packed 257-byte block
    constexpr char retWriteFlash[] = "RetWriteFlash";   ///< the echoed offset groups and a status byte
} // namespace names

/** Position of the first payload byte of a bootloader message named name: right after F0 and
    the name ("RetFwStatus" carries its status at 12, "RetFwInfo" its record from 10). */
template <size_t N>
constexpr int payloadStart (const char (&)[N]) noexcept
{
    return static_cast<int> (N); // F0 plus the N - 1 characters of the name
}

static_assert (payloadStart (names::retFwStatus) == 12, "the status byte of RetFwStatus sits at 12");
static_assert (payloadStart (names::setFwStatus) == 12, "the value of SetFwStatus sits at 12");
static_assert (payloadStart (names::retFwInfo) == 10, "the record of RetFwInfo starts at 10");
static_assert (payloadStart (names::retBattStatus) == 14, "the record of RetBattStatus starts at 14");
static_assert (payloadStart (names::writeFlash) == 11, "the offset groups of WriteFlash start at 11");
static_assert (payloadStart (names::retWriteFlash) == 14, "the echoed offset of RetWriteFlash starts at 14");

/** The status byte of a "RetWriteFlash". */
enum class ChunkStatus : uint8_t
{
    refused = 0,   ///< not stored: send it again
    accepted = 1   ///< stored in flash
};

/** Where every firmware image carries its 92-byte information record. */
constexpr int fwInfoImageOffset = 1024;
} // namespace protocol
