/*
 * Reads heights out of a face's channels and takes slopes from them. heightAt and gradientAt share
 * HeightOfPixel, so their heights agree; neighbourHeight turns edge coordinates into a pixel of
 * the adjacent face.
 */
#include "imaging/height_field.h"

#include <algorithm>
#include <cmath>

#include "imaging/height_kernel.h"

SNormalMapParameters normalMapParameters;

SNormalMapParameters::SNormalMapParameters() { std::fill(std::begin(include), std::end(include), true); }

float heightAt(const CImage& image, uint32_t x, uint32_t y, const SNormalMapParameters& p) {
    const SChannelPick pick(image.channels, p);
    return HeightOfPixel(image.pixel(x, y), pick, p);
}

namespace {

// trunc((t + 1) * 0.5 * size), kept inside 0..size-1 (also for infinite or undefined t).
uint32_t edgePixel(float t, uint32_t size) {
    // For size 256, t = 0 gives 128 and t = 1 gives 256, brought down to 255 below.
    const float f = (t + 1.0f) * 0.5f * float(size);
    // Negated so that NaN also returns here, before the cast to an integer.
    if (!(f >= 1.0f)) return 0;
    if (f >= float(size)) return size - 1;
    return std::min(uint32_t(f), size - 1);
}

} // namespace

float neighbourHeight(SCubeNeighbour entry, float u, float v, const SNormalMapParameters& p) {
    // Three turns take (u, 1) to (1, -u): the far row becomes the last column.
    for (uint32_t r = 0; r < entry.turns; ++r) {
        const float turnedU = -v;
        v = u;
        u = turnedU;
    }
    if (!p.editTexture || entry.face >= p.editTexture->faceCount) return 0.0f;
    const CImage* g = p.editTexture->faces[entry.face].image;
    if (!g || !g->data || g->width == 0 || g->height == 0) return 0.0f;
    return heightAt(*g, edgePixel(u, g->width), edgePixel(v, g->height), p);
}

float gradientAt(const CImage& image, uint32_t face, uint32_t axis, uint32_t x, uint32_t y,
                 bool borderSensitive, const SNormalMapParameters& p) {
    const SChannelPick pick(image.channels, p);
    // A set flag implies face < 6, so GradientWith can index cubeNeighbours with it.
    const SSeams seams(face, borderSensitive, p);
    auto height = [&](uint32_t px, uint32_t py) { return HeightOfPixel(image.pixel(px, py), pick, p); };
    return GradientWith(height, image.width, image.height, face, axis, x, y, seams, p);
}
