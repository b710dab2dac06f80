#pragma once
// Rendering one face of the texture viewer into 3-byte pixels: alpha over the checkerboard (four
// channels, and grey with alpha in two), normal maps lit by a point light, anything else copied
// (one channel shown grey). Large faces
// are split into bands of rows over the usable cores; every byte is the one the plain per-pixel
// formulas below give.
#include <cstdint>
#include <memory>

#include "model/float3.h"
#include "model/image.h"

// The checkerboard behind faces with alpha: 191 where exactly one of x mod 32 < 16 and
// y mod 32 < 16 holds, else 255.
uint8_t CheckerValue(uint32_t x, uint32_t y);
// Grey level of a normal-map pixel lit by a light at `light` (canvas coordinates) when the pixel
// sits at canvas position (px, py): the clamped dot product of its normal and the unit vector
// towards the light, times 255, truncated.
uint8_t LitValue(const SFloat3& normal, const SFloat3& light, float px, float py);

// The normals of a normal map as three planes of (byte - 128), one per component: made once per
// shown face, they let a light move read four normals at a time. Components a pixel lacks (a
// normal map of fewer than three channels) are 0.
struct SNormalPlanes {
    uint32_t width = 0, height = 0;
    std::unique_ptr<int8_t[]> x, y, z;  // width x height each, rows as in the image

    // Large faces are split into bands of rows over the usable cores.
    void build(const CImage& source);
    bool fits(const CImage& source) const { return x && width == source.width && height == source.height; }
};

// Renders `source` into `output` (allocated alike, 3 bytes per pixel); (drawX, drawY) is where the
// face sits in the canvas, which the light direction depends on. The checkerboard behind alpha
// is drawn with squares `checkerScale` times as large (the viewer's finer details). A normal map
// of fewer than three channels reads its missing components as byte 128, a component of 0.
// `planes`, when given and made from `source`, spares making them anew.
void RenderFace(const CImage& source, CImage& output, const SFloat3& light, int drawX, int drawY,
                uint32_t checkerScale = 1, const SNormalPlanes* planes = nullptr);
