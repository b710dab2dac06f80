/*
 * Builds deterministic test images in memory. MakeFace either counts pixel indices straight into
 * the colour bytes, or samples four noise fields, mixes them into correlated channels and then
 * adds grain or rounds to fixed levels. Every random generator has a constant seed, so the same
 * arguments give the same pixels on each run.
 */
#pragma once
// Faces for the codec benchmarks: a photo-like texture (fractal value noise with grain), the
// same texture reduced to 216 colours, and a gradient of distinct colours in sorted order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/image.h"

namespace bench_faces {

enum class Kind { FewColours, Photo, Gradient };

inline const char* KindName(Kind k) {
    switch (k) {
        case Kind::FewColours: return "few_colours";
        case Kind::Photo: return "photo";
        default: return "gradient";
    }
}

// Smooth noise in [0, 1): octaves of bilinearly interpolated random lattices.
class CValueNoise {
public:
    explicit CValueNoise(uint32_t seed) {
        std::mt19937 rng(seed);
        for (auto& v : lattice_) v = float(rng() % 65536) / 65536.0f;
    }
    // Octaves use lattice cells of 64 pixels down to 2. The shift of 17 per octave keeps them from
    // all reading the same lattice point at x = 0, and dividing by the summed weights keeps the
    // result in range.
    float at(float x, float y) const {
        float sum = 0, weight = 0, amplitude = 1, frequency = 1.0f / 64;
        for (int octave = 0; octave < 6; ++octave) {
            sum += amplitude * sample(x * frequency + octave * 17.0f, y * frequency);
            weight += amplitude;
            amplitude *= 0.55f;
            frequency *= 2;
        }
        return sum / weight;
    }

private:
    float sample(float x, float y) const {
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        // The mask wraps both indices, so column 256 reads column 0 and the noise tiles instead of
        // running off the lattice.
        auto v = [&](int xi, int yi) { return lattice_[size_t((xi & 255) + 256 * (yi & 255))]; };
        const float top = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * fx;
        const float bottom = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * fx;
        return top + (bottom - top) * fy;
    }
    std::vector<float> lattice_ = std::vector<float>(256 * 256);
};

inline std::unique_ptr<CImage> MakeFace(Kind kind, uint32_t side, uint8_t channels) {
    auto image = std::make_unique<CImage>(side, side, channels);
    if (kind == Kind::Gradient) {
        // Pixel i (in buffer order) gets colour i: all side x side colours distinct, ascending.
        for (uint32_t i = 0; i < side * side; ++i)
            for (uint32_t c = 0; c < channels; ++c) {
                // The first colour channel takes the highest byte: with three channels, pixel
                // 66051 (0x010203) becomes 1, 2, 3.
                const uint32_t shift = 8 * (std::min<uint32_t>(channels, 3) - 1 - std::min<uint32_t>(c, 2));
                image->data[size_t(i) * channels + c] = c == 3 ? 255 : uint8_t(i >> shift);
            }
        return image;
    }
    CValueNoise red(1), green(2), blue(3), alpha(4);
    std::mt19937 grain(9);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const float base = red.at(float(x), float(y));
            // Holds four values, so channels must not exceed 4.
            const float v[4] = {base * 0.7f + 0.3f * green.at(float(x), float(y)),
                                base * 0.6f + 0.4f * blue.at(float(x), float(y)), base * 0.5f + 0.2f,
                                alpha.at(float(x), float(y))};
            uint8_t* p = image->pixel(x, y);
            for (uint32_t c = 0; c < channels; ++c) {
                float value = v[c] * 255.0f;
                if (kind == Kind::Photo) {
                    // The remainder becomes an int before 3 is subtracted, since an unsigned
                    // result would wrap below zero; the grain spans -3 to 3.
                    value += float(int(grain() % 7) - 3);  // sensor grain
                } else {
                    // For example, 130 / 51 = 2.55 rounds to 3 and gives 153.
                    value = std::round(value / 51.0f) * 51.0f;  // 6 levels per channel
                }
                // Grain can push a value below 0 or above 255, hence the clamp before narrowing.
                p[c] = uint8_t(std::clamp(value, 0.0f, 255.0f));
            }
        }
    return image;
}

}  // namespace bench_faces
