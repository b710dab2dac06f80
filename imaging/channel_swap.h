#pragma once
// Swapping two colour channels of faces ("Swap Red <-> Blue" and its siblings): the pixel
// buffer and the packed record change together, and a raw or Sector record is changed in place
// (keeping its method) instead of being packed anew.
#include <cstdint>

#include "model/texture.h"
#include "codec/face_pack.h"

// Exchanges channels a and b inside a packed record without unpacking it: every pixel of a raw
// record, every palette colour of a Sector record (the pixel ids then name the swapped colours).
// The CRC is computed anew. False, with the record untouched, for any other method, for
// channels at or above the record's bytes per pixel, and for a record shorter than its header
// and payload say.
bool swapPackedChannels(uint8_t* record, uint32_t size, uint32_t a, uint32_t b);

// Swaps channels a and b of face `face`: its pixels, and its packed record in place when that
// works, otherwise by packing the face anew with the current compression setting. False, with
// nothing changed, when there is no such face or the face has fewer than three channels (a
// height-map face has no colour channels to exchange) or lacks channel a or b.
bool swapFaceChannels(CTexture& texture, uint32_t face, uint32_t a, uint32_t b, CompressionMode mode);

// swapFaceChannels on every face, the faces that need packing anew packed together on every
// core; returns how many faces were swapped.
uint32_t swapTextureChannels(CTexture& texture, uint32_t a, uint32_t b, CompressionMode mode);
