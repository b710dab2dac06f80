/*
 * Builds images from given bytes, from one repeated pixel or from seeded noise, and copies pixels
 * out into vectors that tests can compare with ==.
 */
#pragma once
// Small images for the image-processing tests.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "model/image.h"

namespace imgproc_test {

// An image from its bytes in CImage order (row 0 = bottom row first).
inline std::unique_ptr<CImage> MakeImage(uint32_t w, uint32_t h, uint8_t channels,
                                         std::initializer_list<uint8_t> bytes) {
    auto img = std::make_unique<CImage>(w, h, channels);
    std::vector<uint8_t> v(bytes);
    // Makes the list exactly as long as the image: missing bytes become 0 and surplus ones are
    // dropped, so fill has enough to read.
    v.resize(img->byteSize());
    img->fill(v.data());
    return img;
}

inline std::unique_ptr<CImage> Uniform(uint32_t w, uint32_t h, std::vector<uint8_t> pixel) {
    // The length of pixel decides the number of channels.
    auto img = std::make_unique<CImage>(w, h, static_cast<uint8_t>(pixel.size()));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) img->setPixel(x, y, pixel.data());
    return img;
}

inline std::unique_ptr<CImage> Random(uint32_t w, uint32_t h, uint8_t channels, uint32_t seed) {
    auto img = std::make_unique<CImage>(w, h, channels);
    // The standard fixes the output of mt19937, so a seed gives the same image on every platform.
    std::mt19937 rng(seed);
    for (uint64_t i = 0; i < img->byteSize(); ++i) img->data[i] = static_cast<uint8_t>(rng());
    return img;
}

inline std::vector<uint8_t> Bytes(const CImage& img) {
    if (!img.data) return {};
    return {img.data, img.data + img.byteSize()};
}

inline std::vector<uint8_t> PixelOf(const CImage& img, uint32_t x, uint32_t y) {
    const uint8_t* p = img.pixel(x, y);
    return {p, p + img.channels};
}

} // namespace imgproc_test
