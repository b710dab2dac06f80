#pragma once
// Shared inner workings of heightAt and gradientAt. generateFace uses the same code over heights
// it has worked out once per pixel, so a whole face and a single call give identical values.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/height_field.h"

// The included channels of an image, in ascending order.
struct SChannelPick {
    uint8_t index[255];
    uint32_t count = 0;

    SChannelPick(uint32_t channels, const SNormalMapParameters& p) {
        const uint32_t n = std::min<uint32_t>(channels, 255);
        for (uint32_t i = 0; i < n; ++i)
            if (p.include[i]) index[count++] = static_cast<uint8_t>(i);
    }
};

inline float HeightOfPixel(const uint8_t* pixel, const SChannelPick& pick, const SNormalMapParameters& p) {
    const uint8_t mode = p.resolveMode;
    float a = mode == ResolveMultiply ? 1.0f : 0.0f;
    for (uint32_t k = 0; k < pick.count; ++k) {
        const float b = pixel[pick.index[k]] / 255.0f;
        if (mode == ResolveHighest) {
            if (b > a) a = b;
        } else if (mode == ResolveMultiply) {
            a = a * b;
        } else {
            a = a + b * b;
        }
    }
    if (mode != ResolveHighest && mode != ResolveMultiply) {
        // Unknown modes count as "radial", the editor's default. With no channel the root mean
        // square would be 0 / 0; it is taken as 0.
        a = pick.count ? std::sqrt(a) / std::sqrt(float(pick.count)) : 0.0f;
    }
    a = a * p.heightScale;
    if (!p.normalMode && a > SNormalMapParameters::HeightCap) a = SNormalMapParameters::HeightCap;
    return a;
}

// Edge coordinate -1..1 of position q along a side of `size` pixels: (q - size/2) / (size/2)
// with integer halves. A side of one pixel has no integer half; its positions 0 and 1 (just past
// it) are taken as the two edges -1 and 1.
inline float EdgeCoordinate(uint32_t q, uint32_t size) {
    const uint32_t half = size / 2;
    if (half == 0) return q == 0 ? -1.0f : 1.0f;
    return (float(q) - float(half)) / float(half);
}

// Whether the slope may look across each side (indexed by CubeSide) of `face`.
struct SSeams {
    bool across[4] = {false, false, false, false};

    SSeams(uint32_t face, bool borderSensitive, const SNormalMapParameters& p) {
        // Only a cube map (exactly six faces) has neighbours across its edges.
        if (!borderSensitive || face >= 6 || !p.editTexture || !p.editTexture->isCubeMap()) return;
        for (int side = 0; side < 4; ++side) {
            const SCubeNeighbour n = cubeNeighbours[face][side];
            const CImage* g = n.face < p.editTexture->faceCount ? p.editTexture->faces[n.face].image : nullptr;
            across[side] = g && g->data && g->width && g->height;
        }
    }
};

// The slope along `axis` at (x, y) of a w x h height field read through height(x, y).
template <class Height>
float GradientWith(const Height& height, uint32_t w, uint32_t h, uint32_t face, uint32_t axis, uint32_t x,
                   uint32_t y, const SSeams& seams, const SNormalMapParameters& p) {
    const uint32_t c = axis == 0 ? x : y;
    const uint32_t d = axis == 0 ? w : h;
    const CubeSide minus = axis == 0 ? XMinus : YMinus;
    const CubeSide plus = axis == 0 ? XPlus : YPlus;
    float s = 0;
    int k = 0;
    if (c > 0) {
        s = s + (height(x, y) - (axis == 0 ? height(x - 1, y) : height(x, y - 1)));
        k = 1;
    } else if (seams.across[minus]) {
        // Just past the far edge, in the neighbour's frame.
        const uint32_t qx = axis == 0 ? d : x, qy = axis == 0 ? y : d;
        s = s + (height(x, y) - neighbourHeight(cubeNeighbours[face][minus], EdgeCoordinate(qx, w),
                                                EdgeCoordinate(qy, h), p));
        k = 1;
    }
    if (c + 1 < d) {
        s = s + ((axis == 0 ? height(x + 1, y) : height(x, y + 1)) - height(x, y));
        k = k + 1;
    } else if (seams.across[plus]) {
        const uint32_t qx = axis == 0 ? 0 : x, qy = axis == 0 ? y : 0;
        s = s + (neighbourHeight(cubeNeighbours[face][plus], EdgeCoordinate(qx, w), EdgeCoordinate(qy, h), p) -
                 height(x, y));
        k = k + 1;
    }
    // One pixel along the axis and nothing beyond: no slope.
    return k ? s / float(k) : 0.0f;
}
