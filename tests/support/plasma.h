#pragma once
// A plasma cloud by midpoint displacement (diamond-square): smooth gradients with detail at every
// scale, the kind of picture block compressors are measured on, and a grey copy of a colour
// picture. Tests and benchmarks draw their pictures from here so both see the same content.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/image.h"

namespace testsupport {

// Values 0..255 on a (side + 1)^2 grid (side a power of two), the same for the same seed. The
// corners start at 128, or at 128 plus noise with `noisyCorners`.
inline std::vector<float> PlasmaField(uint32_t side, uint32_t seed, bool noisyCorners) {
    const uint32_t n = side + 1;
    std::vector<float> f(size_t(n) * n, 128.0f);
    uint32_t state = seed;
    auto noise = [&](float scale) {
        state = state * 1664525u + 1013904223u;
        return (float(state >> 8) / float(1u << 24) - 0.5f) * scale;
    };
    auto at = [&](uint32_t x, uint32_t y) -> float& { return f[size_t(y) * n + x]; };
    if (noisyCorners)
        at(0, 0) = 128 + noise(200), at(side, 0) = 128 + noise(200), at(0, side) = 128 + noise(200),
        at(side, side) = 128 + noise(200);
    float scale = 256;
    for (uint32_t step = side; step > 1; step /= 2, scale *= 0.75f) {
        const uint32_t half = step / 2;
        for (uint32_t y = half; y < n; y += step)
            for (uint32_t x = half; x < n; x += step)
                at(x, y) = (at(x - half, y - half) + at(x + half, y - half) + at(x - half, y + half) +
                            at(x + half, y + half)) / 4 + noise(scale);
        for (uint32_t y = 0; y < n; y += half)
            for (uint32_t x = (y / half) % 2 ? 0 : half; x < n; x += step) {
                float sum = 0;
                int count = 0;
                if (x >= half) sum += at(x - half, y), ++count;
                if (x + half < n) sum += at(x + half, y), ++count;
                if (y >= half) sum += at(x, y - half), ++count;
                if (y + half < n) sum += at(x, y + half), ++count;
                at(x, y) = sum / float(count) + noise(scale);
            }
    }
    for (float& v : f) v = std::clamp(v, 0.0f, 255.0f);
    return f;
}

// The luma of each pixel of a colour picture (weights 77, 150, 29 of 256).
inline std::unique_ptr<CImage> GreyOf(const CImage& colour) {
    auto grey = std::make_unique<CImage>(colour.width, colour.height, 1);
    for (uint32_t y = 0; y < colour.height; ++y)
        for (uint32_t x = 0; x < colour.width; ++x) {
            const uint8_t* p = colour.pixel(x, y);
            grey->pixel(x, y)[0] = uint8_t((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
        }
    return grey;
}

}  // namespace testsupport
