#include "tools/emulator/AmplifierModel.h"

#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"
#include "tools/emulator/NoiseGenerator.h"

namespace emulator
{
namespace
{
    using protocol::byteOf;

    // Numbered requests the amplifier answers: kinds and commands.
    constexpr uint8_t kindRequest = byteOf (protocol::FrameKind::request);
    constexpr uint8_t kindAnswer = byteOf (protocol::FrameKind::answer);
    constexpr uint8_t kindReset = byteOf (protocol::FrameKind::resetRequest);
    constexpr uint8_t kindResetAnswer = byteOf (protocol::FrameKind::resetAnswer);
    constexpr uint8_t commandIdentify = byteOf (protocol::FrameCommand::identify);
    constexpr uint8_t commandDeviceName = byteOf (protocol::FrameCommand::deviceName);
    constexpr uint8_t commandSerialNumber = byteOf (protocol::FrameCommand::serialNumber);
    constexpr uint8_t resetMcu = byteOf (protocol::ResetTarget::mcu);
    constexpr uint8_t resetBluetooth = byteOf (protocol::ResetTarget::bluetooth);

    // Firmware status values the bootloader knows.
    constexpr uint8_t updateMode = byteOf (protocol::FwStatus::updateMode);
    constexpr uint8_t runFirmware = byteOf (protocol::FwStatus::runFirmware);

    const uint8_t* textBytes (const std::string& text)
    {
        return reinterpret_cast<const uint8_t*> (text.data());
    }

    bool isIdentifyProbe (const uint8_t* message, int length)
    {
        return protocol::isValidCommandFrame (message, length) && message[protocol::frame::kindOffset] == kindRequest
            && message[protocol::frame::commandOffset] == commandIdentify;
    }
} // namespace

AmplifierModel::AmplifierModel (const EmulatorOptions& emulatorOptions)
    : options (emulatorOptions),
      faults (emulatorOptions.faults),
      status_ (emulatorOptions.status)
{
    info.fwVersion = options.fwVersion;
    info.btVersion = options.btVersion;
}

Reaction AmplifierModel::handleMessage (const uint8_t* message, int length)
{
    if (message == nullptr || length <= 0 || message[0] != protocol::sysex::start)
        return {};

    // Found by its identify answer, then the amplifier starts a SysEx message it never ends.
    if (faults.endlessSysex && ! isIdentifyProbe (message, length))
    {
        faults.endlessSysex = false;
        Reaction endless;
        endless.startEndlessSysex = true;
        endless.trace = "endless sysex started";
        return endless;
    }

    bool recognised = false;
    auto reaction = handleBootloaderCommand (message, length, recognised);

    if (recognised)
        return reaction;

    if (protocol::isValidCommandFrame (message, length))
        return handleNumberedFrame (message, length);

    return {};
}

//==============================================================================
Reaction AmplifierModel::handleBootloaderCommand (const uint8_t* message, int length, bool& recognised)
{
    using namespace bootloaderwire;
    Reaction reaction;

    // "WriteFlash" is recognised by its name alone, so a damaged one can still be refused.
    WriteFlashRequest request;
    const auto isWriteFlash = parseWriteFlash (message, length, request);
    const auto isGetFwStatus = isCommand (message, length, protocol::names::getFwStatus, 0);
    const auto isSetFwStatus = isCommand (message, length, protocol::names::setFwStatus, 1);
    const auto isGetFwInfo = isCommand (message, length, protocol::names::getFwInfo, 0);
    const auto isGetBattStatus = isCommand (message, length, protocol::names::getBattStatus, 0);

    recognised = isWriteFlash || isGetFwStatus || isSetFwStatus || isGetFwInfo || isGetBattStatus;

    if (! recognised || faults.silentBootloader)
        return reaction;

    if (isGetFwStatus)
    {
        addReply (reaction, ReplyKind::retFwStatus, 0, retFwStatus (status_));
    }
    else if (isSetFwStatus)
    {
        // The value travels raw; a byte with bit 7 set is no data byte and is not taken.
        const auto value = message[protocol::payloadStart (protocol::names::setFwStatus)];

        if (value <= protocol::sysex::dataMask)
            setStatus (value, reaction);
    }
    else if (isGetFwInfo)
    {
        info.fwLength = flash_.lengthInWords();
        info.checksum = flash_.imageChecksum();
        addReply (reaction, ReplyKind::retFwInfo, 0, retFwInfo (info));
    }
    else if (isGetBattStatus)
    {
        addReply (reaction, ReplyKind::retBattStatus, 0, retBattStatus (options.battery));
    }
    else
    {
        reaction = handleWriteFlash (request);
    }

    return reaction;
}

void AmplifierModel::setStatus (uint8_t value, Reaction& reaction)
{
    if (value == updateMode)
    {
        // The bootloader takes over the USB port: the amplifier re-enumerates.
        nextOffset = 0;
        reaction.plug = Reaction::Plug::reenumerate;
    }
    else if (value == runFirmware && imagePending)
    {
        // Like a real bootloader, start only an image that is whole and sound; otherwise stay
        // in update mode with the old version, so a broken update can be run again.
        const auto problem = flash_.imageProblem();

        if (! problem.empty())
        {
            reaction.trace = "image not started: " + problem;
            status_ = updateMode;
            return;
        }

        // Back to the application: the new image is now the installed firmware.
        const auto& image = flash_.contents();

        for (size_t i = 0; i < 4; ++i)
            info.fwVersion[i] = image[static_cast<size_t> (EmulatedFlash::fwVersionOffset) + i];

        imagePending = false;
        reaction.updateCompleted = true;

        // On USB the new firmware takes the port over from the bootloader: it enumerates anew.
        if (options.reenumerateWhenFirmwareStarts)
            reaction.plug = Reaction::Plug::reenumerate;
    }

    // Status 2 (Bluetooth update mode) and any other value are only recorded.
    status_ = value;
}

Reaction AmplifierModel::handleWriteFlash (const WriteFlashRequest& request)
{
    Reaction reaction;
    const auto chunk = static_cast<int> (request.offset / EmulatedFlash::chunkSize);
    const auto alignedChunk = request.offset % EmulatedFlash::chunkSize == 0;

    if (faults.unplugAtChunk && alignedChunk && chunk == *faults.unplugAtChunk)
    {
        // Once: plugged in again, the amplifier takes the chunk like any other.
        faults.unplugAtChunk.reset();
        reaction.plug = Reaction::Plug::unplugForGood;
        return reaction;
    }

    if (faults.chatterAtChunk && alignedChunk && chunk == *faults.chatterAtChunk)
    {
        // Once: the chunk is neither stored nor answered, only chattered at.
        faults.chatterAtChunk.reset();
        reaction.startChatter = true;
        return reaction;
    }

    uint8_t sum = 0;

    for (size_t i = 0; i < 256; ++i)
        sum = static_cast<uint8_t> (sum + request.block[i]);

    // A new image may always start at offset 0, so an update that failed half-way can be
    // run again; otherwise the chunks must follow each other without gaps. A refused chunk
    // does not move nextOffset, so its resend is taken.
    auto accepted = request.wellFormed && status_ == updateMode && sum == request.block[256]
                 && (request.offset == 0 || request.offset == nextOffset);

    if (accepted && faults.refuseChunkAlways.count (chunk) != 0)
        accepted = false;

    if (accepted && faults.refuseChunkOnce.count (chunk) != 0 && refusedOnce.insert (chunk).second)
        accepted = false;

    if (accepted && faults.refuseChunkTwice.count (chunk) != 0 && refusals[chunk] < 2)
    {
        ++refusals[chunk];
        accepted = false;
    }

    if (accepted)
    {
        if (request.offset == 0)
            flash_.erase();

        flash_.writeChunk (request.offset, request.block.data(), EmulatedFlash::chunkSize);
        nextOffset = request.offset + EmulatedFlash::chunkSize;
        imagePending = true;
    }

    // Lost on its way back: the chunk was handled, but the updater hears nothing.
    if (alignedChunk && faults.dropAckChunks.erase (chunk) != 0)
        return reaction;

    // A late acceptance of the previous chunk, sent ahead of this chunk's own answer.
    if (alignedChunk && chunk > 0 && faults.staleAckChunks.count (chunk) != 0)
    {
        const auto previous = request.offset - EmulatedFlash::chunkSize;
        const std::array<uint8_t, 4> groups { static_cast<uint8_t> (previous & protocol::sysex::dataMask),
                                              static_cast<uint8_t> ((previous >> 7) & protocol::sysex::dataMask),
                                              static_cast<uint8_t> ((previous >> 14) & protocol::sysex::dataMask),
                                              static_cast<uint8_t> ((previous >> 21) & protocol::sysex::dataMask) };
        reaction.packets.push_back (bootloaderwire::retWriteFlash (groups, byteOf (protocol::ChunkStatus::accepted)));
    }

    const auto ack = bootloaderwire::retWriteFlash (request.offsetGroups,
                                                    byteOf (accepted ? protocol::ChunkStatus::accepted : protocol::ChunkStatus::refused));
    addReply (reaction, ReplyKind::retWriteFlash, 0, ack);

    if (reaction.hasReply && alignedChunk && faults.duplicateAckChunks.count (chunk) != 0)
        reaction.packets.push_back (ack);

    return reaction;
}

void AmplifierModel::bluetoothModuleRestarted (const std::string& version)
{
    info.btVersion = version;
    status_ = runFirmware;
}

//==============================================================================
Reaction AmplifierModel::handleNumberedFrame (const uint8_t* message, int length)
{
    Reaction reaction;
    const auto index = message[protocol::frame::indexOffset];
    const auto kind = message[protocol::frame::kindOffset];
    const auto command = message[protocol::frame::commandOffset];

    // Header bytes with bit 7 set cannot be part of a real frame.
    if (index > protocol::sysex::dataMask || kind > protocol::sysex::dataMask || command > protocol::sysex::dataMask
        || length < protocol::frame::overhead)
        return reaction;

    if (kind == kindRequest && command == commandIdentify)
    {
        if (faults.silentProbe)
            return reaction;

        // The identify probe is answered even with --silent-frames, so the amplifier is found.
        addReply (reaction, index,
                  numberedAnswer (index, kindAnswer, commandIdentify, options.identity.data(),
                                  static_cast<int> (options.identity.size())),
                  false);
        return reaction;
    }

    if (faults.silentFrames)
        return reaction;

    if (kind == kindRequest && command == commandDeviceName)
    {
        addReply (reaction, ReplyKind::deviceName, index,
                  numberedAnswer (index, kindAnswer, commandDeviceName, textBytes (options.deviceName),
                                  static_cast<int> (options.deviceName.size())));
    }
    else if (kind == kindRequest && command == commandSerialNumber)
    {
        addReply (reaction, ReplyKind::serialNumber, index,
                  numberedAnswer (index, kindRequest, commandSerialNumber, textBytes (options.serialNumber),
                                  static_cast<int> (options.serialNumber.size())));
    }
    else if (kind == kindReset && (command == resetMcu || command == resetBluetooth))
    {
        if (command == resetBluetooth && faults.silentBluetoothReset)
            return reaction;

        addReply (reaction, ReplyKind::factoryReset, index,
                  numberedAnswer (index, kindResetAnswer, command, nullptr, 0));
    }

    return reaction;
}

Bytes AmplifierModel::numberedAnswer (uint8_t index, uint8_t kind, uint8_t command,
                                      const uint8_t* payload, int length) const
{
    Bytes frame (static_cast<size_t> (protocol::frame::overhead + protocol::packedSize (length)));
    frame.resize (static_cast<size_t> (protocol::buildCommandFrame (index, kind, command, payload, length, frame.data())));
    return frame;
}

//==============================================================================
void AmplifierModel::addReply (Reaction& reaction, ReplyKind kind, uint8_t slot, Bytes reply)
{
    if (faults.dropReplyOnce.erase (kind) != 0)
        return;

    const auto isBootloaderReply = bootloaderReplyOf (kind) != protocol::ReplyName::none;

    // Identify answers addressed to the default slot, where bootloader replies queue up too.
    // All in one packet, as a driver hands over what piled up: separate packets would only
    // overrun the socket, and the flood is meant for the updater's queue.
    if (isBootloaderReply && faults.identifyFlood > 0)
    {
        const auto answer = numberedAnswer (0, kindAnswer, commandIdentify, options.identity.data(),
                                            static_cast<int> (options.identity.size()));
        Bytes flood;
        flood.reserve (answer.size() * static_cast<size_t> (faults.identifyFlood));

        for (int i = 0; i < faults.identifyFlood; ++i)
            flood.insert (flood.end(), answer.begin(), answer.end());

        reaction.packets.push_back (std::move (flood));
    }

    addReply (reaction, slot, std::move (reply), kind == ReplyKind::retFwStatus);

    // The identify answer itself is never split: discovery takes each packet as it comes.
    if (faults.splitReplies && reaction.packets.back().size() >= 2)
    {
        auto& whole = reaction.packets.back();
        const auto half = static_cast<std::ptrdiff_t> (whole.size() / 2);
        Bytes second (whole.begin() + half, whole.end());
        whole.resize (static_cast<size_t> (half));
        reaction.packets.push_back (std::move (second));
    }
}

void AmplifierModel::addReply (Reaction& reaction, uint8_t slot, Bytes reply, bool isFwStatus)
{
    if (faults.noise)
        for (auto& packet : NoiseGenerator::packetsBefore (slot, isFwStatus, status_))
            reaction.packets.push_back (std::move (packet));

    reaction.packets.push_back (std::move (reply));
    reaction.hasReply = true;
}
} // namespace emulator
