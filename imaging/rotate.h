#pragma once
// Quarter-turn rotations of a pixel buffer. Row 0 is the bottom row, so "clockwise" is the turn
// a viewer sees on screen. Width and height exchange; channels and the normal-map flag stay.
//
// A normal map (three or more channels) has its vectors turned with the picture, so the lighting
// turns with it: clockwise (nx, ny, nz) -> (ny, -nx, nz), anticlockwise -> (-ny, nx, nz). Channels
// beyond the third are copied. A normal map with fewer than three channels holds no vector to
// turn; its pixels move like those of any other image.
#include "model/image.h"

void rotateClockwise(CImage& image);
void rotateAnticlockwise(CImage& image);
