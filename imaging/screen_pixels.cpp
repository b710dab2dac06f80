#include "imaging/screen_pixels.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "codec/worker_pool.h"
#include "imaging/shown_colour.h"

namespace {

void ScreenRow(const CImage& image, uint32_t y, uint32_t* out) {
    const uint8_t* s = image.pixel(0, y);
    const uint32_t channels = image.channels;
    uint32_t x = 0;
    if (channels >= 3) {
        // Red, green, blue and the next byte read as one little-endian word r | g << 8 | b << 16
        // | next << 24; swapped end for end and shifted it is r << 16 | g << 8 | b. The last
        // pixel of a row of three channels has no next byte in the row's end (nor in the buffer at
        // the image's end) and is done singly.
        const uint32_t whole = channels == 3 ? image.width - 1 : image.width;
        for (; x < whole; ++x, s += channels) {
            uint32_t word;
            std::memcpy(&word, s, 4);
            out[x] = 0xFF000000u | __builtin_bswap32(word) >> 8;
        }
    }
    // Grey with alpha shows its grey; a two-channel normal map its stored bytes.
    const bool grey = ShowsGrey(image);
    const uint32_t c1 = channels > 1 && !grey ? 1 : 0, c2 = channels > 2 ? 2 : 0;
    for (; x < image.width; ++x, s += channels)
        out[x] = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[c1]) << 8 | uint32_t(s[c2]);
}

// Below this many pixels the calling thread converts alone.
constexpr uint64_t ThreadedPixels = 1u << 18;
constexpr uint32_t BandRows = 32;

}  // namespace

void ScreenPixels(const CImage& image, uint32_t* out, size_t stride) {
    if (!image.data || image.channels == 0) return;
    const uint32_t height = image.height;
    auto band = [&](uint32_t first, uint32_t last) {
        for (uint32_t y = first; y < last; ++y) ScreenRow(image, y, out + size_t(height - 1 - y) * stride);
    };
    const uint32_t bands = (height + BandRows - 1) / BandRows;
    const uint32_t workers = std::min(UsableCores(), bands);
    if (uint64_t(image.width) * height < ThreadedPixels || workers < 2) {
        band(0, height);
        return;
    }
    std::atomic<uint32_t> next{0};
    RunWorkers(workers, [&](uint32_t) {
        for (uint32_t b = next++; b < bands; b = next++) band(b * BandRows, std::min(height, (b + 1) * BandRows));
    });
}
