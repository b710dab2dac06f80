#pragma once
// Rotation and resizing of faces: the pixel buffer changes and the face is packed anew with the
// current compression setting, so its record always describes its pixels. These are what the
// rotate and resize commands run on the faces they resolved.
#include <cstdint>

#include "model/texture.h"
#include "codec/face_pack.h"

// Turns face `index` by a quarter turn and repacks it. False, with nothing changed, when there is
// no such face or it has no image.
bool rotateFace(CTexture& texture, uint32_t index, bool clockwise, CompressionMode mode);
// rotateFace on every face in index order, the turned faces packed together on every core;
// returns how many were turned.
uint32_t rotateTextureFaces(CTexture& texture, bool clockwise, CompressionMode mode);

// Resizes face `index` to width x height (stepTowards, then resample when that does not reach
// the size exactly) and repacks it. False, with nothing changed, when there is no such face or
// it has no image.
bool resizeFace(CTexture& texture, uint32_t index, uint32_t width, uint32_t height, CompressionMode mode);

// "Flip Normal-Map Y": negates the green channel (FlipNormalMapY) of face `index` when it is a
// normal map, and repacks it. False, with nothing changed, for any other face.
bool flipFaceNormalY(CTexture& texture, uint32_t index, CompressionMode mode);
// flipFaceNormalY on every normal-map face, packed together on every core; returns how many.
uint32_t flipTextureNormalsY(CTexture& texture, CompressionMode mode);
