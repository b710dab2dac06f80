#pragma once
// Decoder of BC7 blocks (the BPTC format for 8-bit RGBA): 16 bytes give 4 x 4 pixels.
//
// Block layout, bit 0 first (the lowest bit of the first byte):
//   mode        zeros then a one; the count of zeros is the mode 0..7 (a first byte of 0 is no mode)
//   partition   the 2- or 3-subset pattern, for modes 0, 1, 2, 3, 7
//   rotation    2 bits, modes 4 and 5: after interpolation alpha is swapped with R, G or B
//   index sel.  1 bit, mode 4: which of the two index sets the colour takes
//   endpoints   R of every endpoint (endpoint, then subset), then G, then B, then A if the mode has it
//   p-bits      one low bit per endpoint (modes 0, 3, 6, 7) or per subset (mode 1)
//   indices     one per pixel in row order, the anchor pixel of each subset one bit shorter;
//               modes 4 and 5 then have a second set (alpha's, or colour's when selected)
// An endpoint's bits, with its p-bit below them, are the high bits of a byte whose low bits repeat
// its highest ones; pixels are ((64 - w) * e0 + w * e1 + 32) >> 6 with w from the index's weight
// table.
#include <cstdint>

// The block's pixels as R, G, B, A in row order (top row first). A block with no mode decodes to
// zero in every channel.
void DecodeBc7Block(const uint8_t block[16], uint8_t rgba[64]);
