#pragma once
// Reader of Windows and OS/2 bitmaps (.bmp); bmp_header.h describes the headers it knows.
//
// Pixels (at the data offset the file header gives; a gap before them is allowed):
//   1, 4, 8 bits   indices into the colour table, most significant bits first; the table has
//                  as many entries as the colours-used field says (2^bits when it is 0), as far
//                  as they lie before the data; indices past it read black
//   16 bits        5-5-5 (bit 15 unused), or bit fields
//   24 bits        blue, green, red
//   32 bits        blue, green, red and an unused byte, or bit fields (see bmp_bitfields.h)
//   RLE8, RLE4     run-length codes (see bmp_rle.h)
// Rows are bottom row first, or top row first when the height is negative, each padded to a
// multiple of 4 bytes.
//
// The result has 3 channels (R, G, B), or 4 when an alpha mask (bit fields with alpha, or the
// alpha mask of a V3, V4 or V5 header over 32-bit pixels) gives any pixel a non-zero alpha.
// Buffer row 0 is the picture's bottom row. On failure the buffer is left as it was and
// BmpStatus() says why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pictures/bmp_status.h"
#include "model/image.h"

bool ReadBmp(const std::string& path, CImage& image);
// The same reading from bytes already in memory (the fuzz target's entry).
bool ReadBmpMemory(const uint8_t* bytes, size_t size, CImage& image);
// A new buffer holding the bitmap (caller owns it), or null with BmpStatus() set.
CImage* NewImageFromBmp(const std::string& path);
