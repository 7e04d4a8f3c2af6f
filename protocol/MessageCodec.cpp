/*
 * Turns a raw payload into a SysEx command frame and back by running byte strings through a chain
 * of codecs. The chain packs to seven bits first and frames second; decoding walks it the other
 * way, so the frame is checked and stripped before unpacking. A frame that is too short or fails
 * its checksum leaves decode as std::runtime_error. The size methods follow the same orders
 * without touching data: 10 raw bytes pack into 12, to which the frame's overhead is added.
 */
#include "protocol/MessageCodec.h"

#include "protocol/CommandFrame.h"
#include "protocol/Definitions.h"
#include "protocol/SevenBits.h"

#include <stdexcept>

namespace qm
{
//==============================================================================
ByteString SevenBitsCodec::encode (const ByteString& input)
{
    const auto length = static_cast<int> (input.size());
    ByteString output (static_cast<size_t> (packedSize (length)));
    // Cuts the string to what was written, which is nothing for empty input.
    output.resize (static_cast<size_t> (encodeSevenBits (output.data(), input.data(), length)));
    return output;
}

ByteString SevenBitsCodec::decode (const ByteString& input)
{
    const auto length = static_cast<int> (input.size());
    ByteString output (static_cast<size_t> (unpackedSize (length)));
    // A last group with a header but no data adds nothing, so 9 packed bytes give 7.
    output.resize (static_cast<size_t> (decodeSevenBits (input.data(), output.data(), length)));
    return output;
}

int SevenBitsCodec::encodedSize (int inputSize) const { return packedSize (inputSize); }
int SevenBitsCodec::decodedSize (int inputSize) const { return unpackedSize (inputSize); }

//==============================================================================
SysExCommandCodec::SysExCommandCodec (uint8_t index, uint8_t kind, uint8_t command)
    : header { wire::sysex::start, wire::numberedFrameMarker, index, 0x00, kind, command }
{
}

ByteString SysExCommandCodec::encode (const ByteString& input)
{
    // The checksum is taken over the payload alone and replaces the zero in the header, so it must
    // be set before the header is copied.
    header[frame::checksumOffset] = frameChecksum (input);

    ByteString output (header, header + sizeof (header));
    output.insert (output.end(), input.begin(), input.end());
    output.push_back (wire::sysex::end);
    return output;
}

ByteString SysExCommandCodec::decode (const ByteString& input)
{
    // Must come first: on a shorter input the iterator arithmetic below could leave the string.
    if (input.size() < static_cast<size_t> (frame::overhead))
        throw std::runtime_error ("frame too short");

    ByteString output (input.begin() + frame::payloadOffset, input.end() - 1);

    if (frameChecksum (output) != input[frame::checksumOffset])
        throw std::runtime_error ("checksum mismatched");

    return output;
}

int SysExCommandCodec::encodedSize (int inputSize) const { return inputSize + frame::overhead; }

int SysExCommandCodec::decodedSize (int inputSize) const
{
    // Stops at zero for lengths at which decode would throw.
    return inputSize < frame::overhead ? 0 : inputSize - frame::overhead;
}

//==============================================================================
ByteString MessageStackCodec::encode (const ByteString& input)
{
    auto bytes = input;

    for (auto& codec : codecs)
        bytes = codec->encode (bytes);

    return bytes;
}

ByteString MessageStackCodec::decode (const ByteString& input)
{
    auto bytes = input;

    for (auto it = codecs.rbegin(); it != codecs.rend(); ++it)
        bytes = (*it)->decode (bytes);

    return bytes;
}

int MessageStackCodec::encodedSize (int inputSize) const
{
    for (auto& codec : codecs)
        inputSize = codec->encodedSize (inputSize);

    return inputSize;
}

int MessageStackCodec::decodedSize (int inputSize) const
{
    for (auto it = codecs.rbegin(); it != codecs.rend(); ++it)
        inputSize = (*it)->decodedSize (inputSize);

    return inputSize;
}

void MessageStackCodec::addCodec (std::unique_ptr<MessageCodec> codec)
{
    // The loops above dereference each entry unchecked, so a null codec is ignored.
    if (codec != nullptr)
        codecs.push_back (std::move (codec));
}

//==============================================================================
OstraSeriesStackCodec::OstraSeriesStackCodec (uint8_t index, uint8_t kind, uint8_t command)
{
    // Pushed directly because this class's addCodec throws. Packing must precede framing, or the
    // top bits of the F0 and F7 would be stripped too.
    codecs.push_back (std::make_unique<SevenBitsCodec>());
    codecs.push_back (std::make_unique<SysExCommandCodec> (index, kind, command));
}

void OstraSeriesStackCodec::addCodec (std::unique_ptr<MessageCodec>)
{
    throw std::logic_error ("OSTRA series should not call this function");
}
} // namespace qm
