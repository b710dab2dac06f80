#pragma once
// Run-length coded bitmap pixels (RLE8 and RLE4), decoded into a 3-channel buffer.
//
// Codes, read as byte pairs (n, v) from the left end of the bottom row:
//   n > 0        n pixels of index v (RLE4: the high and low nibble of v alternately, high first)
//   0, 0         end of row: continue at the left end of the next row
//   0, 1         end of bitmap
//   0, 2, dx, dy move right by dx and up by dy rows
//   0, n >= 3    n literal indices (RLE4: n nibbles, high first), padded to an even byte count
// Pixels that no code reaches stay black.
#include <cstddef>
#include <cstdint>

#include "model/image.h"

// `table` holds RGB triples and has at least 256 (RLE8) or 16 (RLE4) entries, so every index is
// valid. Returns BmpOk, BmpDecompressionPixelOutOfRange or BmpUnexpectedDecompressionEof.
int DecodeBmpRle(const uint8_t* data, size_t size, bool fourBit, const uint8_t* table,
                 CImage& image);
