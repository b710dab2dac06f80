#pragma once
// Reader of Windows bitmaps (.bmp) with the 40-byte info header.
//
// Byte layout (little-endian):
//   file header, 14 bytes: "BM", u32 file size, u32 reserved, u32 pixel-data offset
//   info header, 40 bytes: u32 header size (40), u32 width, u32 height, u16 planes,
//     u16 bit count, u32 compression (0 none, 1 RLE8, 2 RLE4), u32 image size, u32 x and
//     u32 y pixels per metre, u32 colours used, u32 important colours
//   colour table: 4 bytes per entry (blue, green, red, reserved); 2, 16 or 256 entries for
//     uncompressed 1-, 4- and 8-bit files, otherwise as many as the important-colours field says
//   pixel rows, bottom row first, each padded to a multiple of 4 bytes (uncompressed), or
//     run-length codes (see bmp_rle.h)
//
// The result always has 3 channels (R, G, B); buffer row k is the file's row k, so row 0 is the
// picture's bottom row. On failure the buffer is left as it was and BmpStatus() says why.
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
