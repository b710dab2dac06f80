#pragma once
// Pixels for the screen: a CImage written as 32-bit words 0xFFRRGGBB, the top row first, which
// is what the windowing side shows without decoding anything (a Qt RGB32 image). The colours are
// those the bitmap bridge gives (channel j of the triple is the image's channel j when it has
// one, otherwise channel 0), but for grey with alpha, which shows its grey as every face drawing
// does (imaging/shown_colour.h): a grey image shows grey, a two-channel normal map
// (c0, c1, c0), and alpha is dropped. Since the image's row 0 is the bottom row, row r of the result is image row
// height - 1 - r.
#include <cstddef>
#include <cstdint>

#include "model/image.h"

// Fills `out` (height rows of `stride` words, at least width each). Large images are split into
// bands of rows over the usable cores.
void ScreenPixels(const CImage& image, uint32_t* out, size_t stride);
