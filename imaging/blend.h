#pragma once
// "Emulate Blend": a face derived from a colour face that separates colour from brightness.
// Red, green and blue hold the colour stretched so that its strongest channel is full; alpha
// holds the brightness |c| / sqrt(3). A four-channel source is first weighted by its alpha.
#include <cstdint>

#include "model/texture.h"
#include "codec/face_pack.h"
#include "model/image.h"

// The derived pixels of `source` in `out` (width x height x 4, no normal-map flag). Pixels whose
// weighted colour is black become (0, 0, 0, 0). A source with one channel is read as grey, one
// with two as grey and alpha. False, with `out` untouched, for a source without channels.
bool deriveBlendImage(const CImage& source, CImage& out);

// Appends the derived face of face `index` as the texture's last face and packs it with the
// current compression setting. False, with nothing changed, when there is no such face, the
// texture already holds 255 faces, or the face has no pixels.
bool blendFace(CTexture& texture, uint32_t index, CompressionMode mode);

// blendFace for every face present before the first call, in order; once the texture is full
// the remaining faces are skipped. The new faces are packed together, on every core. Returns the
// number of faces appended.
uint32_t blendAllFaces(CTexture& texture, CompressionMode mode);
