#pragma once
// The 54 bytes that open a 24-bit, bottom-up, uncompressed BMP file, for both writers of such
// bitmaps: the in-memory bitmap of the stream bridge and the picture export.
//   file header  offset 0  "BM", u32 file size, u32 reserved 0, u32 offset of the pixels (54)
//   info header  offset 14 u32 40, s32 width, s32 height, u16 planes 1, u16 bits 24,
//                          u32 compression 0, u32 pixel bytes, s32 x and y pixels per metre,
//                          u32 colours used 0, u32 important colours 0
// All little-endian. The two writers differ only in the resolution they state.
#include <cstdint>

constexpr uint32_t BmpFileHeaderSize = 14;
constexpr uint32_t BmpHeadersSize = 54;

// Writes the headers of a width x height picture of `imageSize` pixel bytes (rows padded to 4)
// into `out`, which has room for BmpHeadersSize bytes.
void PutBmpHeaders(uint8_t* out, uint32_t width, uint32_t height, uint32_t imageSize, uint32_t pixelsPerMetre);
