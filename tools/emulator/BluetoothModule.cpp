/*
 * Plays the module's side of a firmware download as a small state machine: handlePacket() takes
 * one packet, updates the download state and returns a reaction for the caller to carry out, since
 * nothing is sent from here. An accepted begin packet opens the download, data packets append to
 * the received buffer, and an end packet compares that buffer with the announced length and
 * checksum. Data and end are ignored while no download is open. A packet of the wrong length gets
 * an empty reply and leaves the state alone.
 */
#include "tools/emulator/BluetoothModule.h"

#include "update/vendor/BluetoothFirmwareFile.h"

namespace emulator
{
namespace
{
    using namespace bluetoothfw;

    // Five bytes shared by the refuse, ack and done answers: the type, then the 32 bits of the
    // code. The cast keeps the bit pattern, so a negative failure code survives.
    Bytes resultPacket (uint8_t type, int32_t code)
    {
        Bytes packet (5);
        packet[0] = type;
        packets::putU32 (&packet[1], static_cast<uint32_t> (code));
        return packet;
    }
} // namespace

BluetoothModule::BluetoothModule (const FaultOptions& faultOptions) : faults (faultOptions) {}

// The fault options stay, so a stop percentage applies again to the next download.
void BluetoothModule::restart()
{
    downloading = false;
    silent = false;
    received.clear();
}

ModuleReaction BluetoothModule::handlePacket (const uint8_t* packet, size_t length, const std::string& installed)
{
    ModuleReaction reaction;

    if (packet == nullptr || length == 0 || silent)
        return reaction;

    switch (packet[0])
    {
        case packets::hello:
        {
            if (length != 1)
                break;

            reaction.reply = { packets::ready, 0, 0, 0, 0 };

            // A version shorter than four characters leaves the zeros set above as padding, a
            // longer one is cut.
            for (size_t i = 0; i < installed.size() && i < 4; ++i)
                reaction.reply[1 + i] = static_cast<uint8_t> (installed[i]);

            reaction.trace = "bt hello";
            break;
        }

        case packets::begin:
        {
            if (length != 14)
                break;

            const auto announced = packets::getU32 (packet + 1);
            std::string announcedVersion;

            // A four-character version such as "1.06" fills bytes 9 to 12 with no closing zero, so
            // the index has to bound the loop as well.
            for (size_t i = 9; i < 13 && packet[i] != 0; ++i)
                announcedVersion += static_cast<char> (packet[i]);

            if (faults.bluetoothRefuse || announced == 0 || announced > maxPayloadSize
                || ! isValidVersionText (announcedVersion))
            {
                downloading = false;
                reaction.reply = resultPacket (packets::refuse, packets::resultRefused);
                reaction.trace = "bt refused the download";
                break;
            }

            downloading = true;
            expectedLength = announced;
            expectedCrc = packets::getU32 (packet + 5);
            version = announcedVersion;
            flags = packet[13];
            received.clear();
            reaction.reply = { packets::accept };
            reaction.trace = "bt download started: " + std::to_string (announced) + " bytes, version " + version;
            break;
        }

        case packets::data:
        {
            if (! downloading || length < 5 || length > packets::maxPacket)
                break;

            // Tested before the piece is stored: with 1000 bytes announced and 50 percent, pieces
            // are taken until 500 bytes are held and the next one meets silence. The products are
            // 64-bit because a 32-bit length times 100 could overflow.
            if (faults.bluetoothStopAtPercent
                && static_cast<uint64_t> (received.size()) * 100 >= static_cast<uint64_t> (*faults.bluetoothStopAtPercent) * expectedLength)
            {
                silent = true;
                reaction.trace = "bt stopped answering at " + std::to_string (received.size() * 100 / expectedLength) + "%";
                break;
            }

            // Only the next piece in order is taken, and never past the announced length;
            // the answer always says where the module expects to continue.
            const auto offset = packets::getU32 (packet + 1);
            const auto size = length - 5;

            // A repeated piece is not stored but still acknowledged: with 500 bytes held, a piece
            // at offset 250 is answered with 500.
            if (offset == received.size() && received.size() + size <= expectedLength)
                received.insert (received.end(), packet + 5, packet + length);

            reaction.reply = resultPacket (packets::ack, static_cast<int32_t> (received.size()));
            break;
        }

        case packets::end:
        {
            if (! downloading || length != 1)
                break;

            // The download is over whatever the result, so another attempt has to start with a new
            // begin packet.
            downloading = false;
            int32_t code = 0;

            if (received.size() != expectedLength)
                code = packets::resultLengthMismatch;
            else if (crc32 (received.data(), received.size()) != expectedCrc)
                code = packets::resultChecksumMismatch;
            else if (faults.bluetoothFailCode)
                code = *faults.bluetoothFailCode;

            reaction.reply = resultPacket (packets::done, code);
            reaction.trace = "bt download ended with result " + std::to_string (code);

            if (code == 0)
            {
                reaction.flashed = true;
                reaction.newVersion = version;
                reaction.restart = (flags & packets::flagRestart) != 0;
            }

            received.clear();
            break;
        }

        default:
            break;
    }

    return reaction;
}
} // namespace emulator
