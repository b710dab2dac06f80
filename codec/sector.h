#pragma once
// Sector codec: the system's own lossless method for packed faces (method 1).
//
// Payload (after the 8-byte record header):
//   offset 0          u32 LE   N, number of palette entries
//   offset 4          N x bpp  palette, colours in ascending byte order (bpp = channels)
//   offset 4 + N*bpp  ...      bit stream, most significant bit of each byte first:
//       3 bits   level L; the sector size is S = 2^(L+1), 2 to 256
//       root block (0, 0, side), coded by the block rule:
//         d > S:  flag 1 + id (block of one colour), or flag 0 + the four quadrants of side
//                 d/2 in the order (x0,y0) (x0+h,y0) (x0+h,y0+h) (x0,y0+h)
//         d <= S: flag 1 + id, or flag 0 + the d x d ids column by column (x outer, y inner)
//       zero bits up to the end of the last byte
// An id is its colour's rank in the palette and takes e bits (see SectorIdWidth), written in
// groups of its bytes, least significant byte first, each group from its top bit down.
// The payload length is exactly 4 + N x bpp + the stream's byte count.
#include <cstdint>

#include "model/image.h"

constexpr uint32_t SectorNotApplicable = 0xFFFFFFFFu;

// Encodes a square face with a power-of-two side of at least 64 pixels into destination.
// With `search` on, every level 0..7 whose sector fits the side is tried and the first with the
// fewest stream bytes is kept (`level` is then ignored); with it off, `level` (0 to 7) is used.
// Returns the payload length, or SectorNotApplicable when the face is not square, not a power of
// two, below 64 or above 32768 pixels a side, has channels outside 1 to 4, or when the payload
// does not fit `capacity` bytes.
uint32_t CompressSector(const CImage& image, uint8_t* destination, uint32_t capacity, bool search,
                        uint8_t level);

// Decodes `length` payload bytes into image, which the caller has already sized from the record
// header. Never reads past the payload nor writes past the pixel buffer, whatever the payload
// holds. Faults go to the message sink with caption "decompression_error": "stream range
// mismatch" when the stream does not end exactly at the payload's end (or is cut short), then
// "at least one given id is above color-limit" when some pixel got no valid id (those pixels
// keep their previous bytes). Returns false when it reported a fault.
bool DecompressSector(CImage& image, const uint8_t* payload, uint32_t length);

// Bits per id for a palette of n colours: the number of binary digits of n, except that
// n = 128 gives 7 and n = 16384 gives 14 (the two powers of two for which the stored format's
// floating-point rule truncates one lower). n = 0 and n = 1 give 1.
uint8_t SectorIdWidth(uint32_t n);
