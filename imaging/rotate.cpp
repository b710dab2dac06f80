#include "imaging/rotate.h"

#include <cstring>

namespace {

bool turnsVectors(const CImage& image) { return image.normalMap && image.channels >= 3; }

// The encoded form of the negated component. Decoding, negating and re-encoding gives exactly
// 256 - b; working on the bytes keeps every other byte exact (no float rounding can lower it by
// one), so four turns restore a normal map. Byte 0 (decoded -128/127, just past -1) is taken as
// -1: its exact negation, 256, would wrap to 0 and point the vector the wrong way.
uint8_t negated(uint8_t b) { return b == 0 ? 255 : static_cast<uint8_t>(256 - b); }

void writeTurned(uint8_t* out, const uint8_t* in, uint32_t channels, bool clockwise) {
    if (clockwise) {  // (nx, ny, nz) -> (ny, -nx, nz)
        out[0] = in[1];
        out[1] = negated(in[0]);
    } else {          // (nx, ny, nz) -> (-ny, nx, nz)
        out[0] = negated(in[1]);
        out[1] = in[0];
    }
    out[2] = in[2];
    if (channels > 3) std::memcpy(out + 3, in + 3, channels - 3u);
}

void rotate(CImage& image, bool clockwise) {
    const uint32_t w = image.width, h = image.height;
    CImage turned(h, w, image.channels);
    if (image.data && turned.data) {
        const bool vectors = turnsVectors(image);
        const uint32_t channels = image.channels;
        for (uint32_t y = 0; y < w; ++y)
            for (uint32_t x = 0; x < h; ++x) {
                // Clockwise: new (x', y') <- old (W-1-y', x'); anticlockwise: old (y', H-1-x').
                const uint32_t sx = clockwise ? w - 1 - y : y;
                const uint32_t sy = clockwise ? x : h - 1 - x;
                if (vectors)
                    writeTurned(turned.pixel(x, y), image.pixel(sx, sy), channels, clockwise);
                else
                    std::memcpy(turned.pixel(x, y), image.pixel(sx, sy), channels);
            }
    }
    turned.moveInto(image);
}

} // namespace

void rotateClockwise(CImage& image) { rotate(image, true); }
void rotateAnticlockwise(CImage& image) { rotate(image, false); }
