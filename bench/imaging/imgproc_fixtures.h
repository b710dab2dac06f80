#pragma once
// Pictures for the image-processing benchmarks: smooth colour ramps with some noise, like a
// photographed texture.
#include <cstdint>
#include <memory>
#include <random>

#include "model/image.h"

inline std::unique_ptr<CImage> BenchPicture(uint32_t w, uint32_t h, uint8_t channels, uint32_t seed = 1) {
    auto img = std::make_unique<CImage>(w, h, channels);
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = img->pixel(x, y);
            for (uint32_t c = 0; c < channels; ++c)
                p[c] = uint8_t((x * (c + 1) + y * (3 - c % 3)) / 4 + (rng() & 15));
        }
    return img;
}
