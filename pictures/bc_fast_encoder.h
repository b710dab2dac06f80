#pragma once
// The fast block encoder for DDS: BC1-BC5 blocks in the way the field's fast compressors make
// them. Colour blocks take their endpoints from the principal axis of the block's colours (power
// iteration on their covariance), the ends of the colours' projections on it; each pixel takes the
// nearest colour of the palette, and least squares over those choices move the endpoints twice,
// each result kept only when it lowers the block's error. A block of one colour takes the pair of
// endpoints whose interpolation comes closest to it. Channel blocks (BC4, BC5, BC3's alpha) start
// from the channel's least and greatest values and are refined the same way.
//
// Under a microsecond a block: a 2048 x 2048 face with its mip chain takes about a quarter of a
// second of processor time, a third of nvcompress -fast's at a slightly higher PSNR, against
// 7 to 15 s for libsquish's cluster fit at 0.1 to 0.6 dB more (bench_dds --against-nvcompress).
#include <cstdint>

#include "pictures/dds_header.h"

// One 4 x 4 block of `format` (BC1 to BC5) at `out`. `rgba` holds the 16 pixels as R, G, B, A in
// row order; only those whose bit is set in `mask` (bit 0 the first pixel) exist. BC1 gives pixels
// whose alpha is below 128 its transparent colour; BC4 takes R, BC5 R and G.
void EncodeBlockFast(DdsFormat format, const uint8_t rgba[64], uint32_t mask, uint8_t* out);
