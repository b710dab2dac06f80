#pragma once
// Thumbnails of archives for file managers: the first faces of the first textures, each fitted
// into a cell of a grid, alpha over the viewer's checkerboard.
//
// One face fills the picture: it is fitted into size x size and keeps its aspect ratio (a
// 128 x 64 face at size 64 gives 64 x 32). Two to four faces make a size x size picture of a
// 2 x 2 grid, face k in cell k (left to right, then top to bottom), each fitted into its cell and
// centred in it; the rest of the picture is checkerboard. Channels are shown as the viewer shows
// them (one channel as grey, two as grey with alpha, four with alpha); normal maps show their
// stored colours.
#include <cstdint>
#include <vector>

#include "model/image.h"

constexpr uint32_t ThumbnailFaces = 4;

// The side lengths of a w x h picture fitted into a box x box square, keeping the aspect ratio
// (the longer side becomes `box`, the shorter one rounds down, at least 1).
void FitInto(uint32_t w, uint32_t h, uint32_t box, uint32_t& fitW, uint32_t& fitH);

// Draws the thumbnail of `faces` (1 to ThumbnailFaces, none empty) into `out`, 3 bytes per
// pixel; false, and `out` untouched, when there is nothing to draw or `size` is 0.
bool DrawThumbnail(const std::vector<const CImage*>& faces, uint32_t size, CImage& out);

// A copy of `source` with every side at most `maxSide`, keeping the aspect ratio: each pixel is
// the source pixel at the start of its area. Cheap enough to take on the user-interface thread,
// it is what the list's thumbnails are drawn from on the workers.
void SampleNearest(const CImage& source, uint32_t maxSide, CImage& out);
