#pragma once

#include <cstddef>
#include <cstdint>

namespace protocol
{
/** Packs bytes so that every byte on the wire stays below 0x80.

    Each group of up to seven input bytes becomes a header byte holding their top bits
    (bit i for the group's byte i) followed by the low seven bits of each byte.
    The output must hold packedSize (length) bytes. Returns the number of bytes written.
*/
int encodeSevenBits (uint8_t* output, const uint8_t* input, int length);

/** Reverses encodeSevenBits. A trailing lone header byte yields nothing.
    The output must hold unpackedSize (length) bytes. Returns the number of bytes written.
*/
int decodeSevenBits (const uint8_t* input, uint8_t* output, int length);

/** Size of n bytes after packing: n + ceil (n / 7). */
constexpr int packedSize (int n) noexcept { return n <= 0 ? 0 : n + (n + 6) / 7; }

/** Size of n packed bytes after unpacking: n - ceil (n / 8); a single byte yields nothing. */
constexpr int unpackedSize (int n) noexcept { return n < 2 ? 0 : n - (n + 7) / 8; }
} // namespace protocol
