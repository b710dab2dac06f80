#pragma once
// Small image builders shared by the codec tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "model/image.h"

namespace codec_test {

// An image whose channel c of pixel (x, y) is f(x, y, c).
inline std::unique_ptr<CImage> MakeImage(uint32_t w, uint32_t h, uint8_t channels,
                                         const std::function<uint8_t(uint32_t, uint32_t, uint32_t)>& f) {
    auto image = std::make_unique<CImage>(w, h, channels);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c) image->pixel(x, y)[c] = f(x, y, c);
    return image;
}

// Random colours drawn from a palette of `colours` entries, laid out in square patches of
// `patch` pixels so that the quadtree has uniform blocks to merge.
inline std::unique_ptr<CImage> PatchImage(uint32_t side, uint8_t channels, uint32_t colours, uint32_t patch,
                                          uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> palette(size_t(colours) * channels);
    for (auto& b : palette) b = uint8_t(rng());
    const uint32_t cells = (side + patch - 1) / patch;
    std::vector<uint32_t> cell(size_t(cells) * cells);
    for (auto& c : cell) c = rng() % colours;
    return MakeImage(side, side, channels, [&](uint32_t x, uint32_t y, uint32_t c) {
        return palette[size_t(cell[size_t(y / patch) * cells + x / patch]) * channels + c];
    });
}

inline std::unique_ptr<CImage> NoiseImage(uint32_t w, uint32_t h, uint8_t channels, uint32_t seed) {
    std::mt19937 rng(seed);
    return MakeImage(w, h, channels, [&](uint32_t, uint32_t, uint32_t) { return uint8_t(rng()); });
}

inline std::vector<uint8_t> Bytes(const CImage& image) {
    return std::vector<uint8_t>(image.data, image.data + image.byteSize());
}

}  // namespace codec_test
