#pragma once
// Resizing a pixel buffer to any size: the face import, the resize window, the normal-map
// editor's previews and the viewer's zoom all go through here.
//
// stepTowards first doubles or halves each axis (exact for power-of-two ratios, and keeps large
// reductions cheap); resample then finishes with area sampling (imaging/sample_area.h).
// Channels and the normal-map flag never change; a normal map with three channels is sampled
// as unit vectors, any other image as bytes.
#include <cstdint>

#include "model/image.h"

// Per axis: doubles while target / 2 >= size, then halves while size >= 2 * target and the size
// is even. True when the image is now exactly width x height. False without a change for an
// image with a zero side.
bool stepTowards(CImage& image, uint32_t width, uint32_t height);

// Resizes the image to exactly width x height. An image with a zero side has no pixels to
// sample; it becomes a black width x height image.
void resample(CImage& image, uint32_t width, uint32_t height);
