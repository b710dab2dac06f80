/*
 * Resizes an image by filling a second CImage from the unchanged source and moving it into the
 * caller's object at the end. Each step first turns down sides it cannot handle, then lets
 * reshapeIfEmpty finish an image without bytes, and only then reads pixels. Halving picks between
 * fast row loops and writeMean per pixel. The one-axis doublings send their in-between pixels
 * through writeMean, while doubleSize calls the byte means directly.
 */
#include "imaging/scale_steps.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

bool averagesVectors(const CImage& image) { return image.normalMap && image.channels == 3; }

// Unit mean of n decoded normals, written with the normal encoding.
void writeMeanNormal(CImage& target, uint32_t x, uint32_t y, const CImage& source,
                     const uint32_t (*points)[2], int n) {
    // The sum is not divided by n: only its direction counts, because normalizeSafe takes the
    // length out anyway.
    SFloat3 sum;
    for (int k = 0; k < n; ++k) sum.add(source.normalAt(points[k][0], points[k][1]));
    sum.normalizeSafe();
    target.setNormal(x, y, sum);
}

// trunc(sum * 0.5) and trunc(sum * 0.25) of byte sums are exact shifts.
void meanOfTwo(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t channels) {
    // The bytes are promoted to int before the addition, so 255 + 255 = 510 does not wrap; 10 and
    // 13 give 23 >> 1 = 11.
    for (uint32_t c = 0; c < channels; ++c) out[c] = static_cast<uint8_t>((a[c] + b[c]) >> 1);
}
void meanOfFour(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c4, const uint8_t* d,
                uint32_t channels) {
    // All four are added before the single shift, so truncation happens once: 0, 1, 1, 2 give 4 >>
    // 2 = 1, where averaging the pair means 0 and 1 would give 0.
    for (uint32_t c = 0; c < channels; ++c)
        out[c] = static_cast<uint8_t>((a[c] + b[c] + c4[c] + d[c]) >> 2);
}

// Target pixel (x, y) from n source points: byte mean for plain images, unit mean for normals.
void writeMean(CImage& target, uint32_t x, uint32_t y, const CImage& source, const uint32_t (*p)[2],
               int n) {
    // The flag is read from the source, because the callers construct the target from sides and
    // channel count alone.
    if (averagesVectors(source)) {
        writeMeanNormal(target, x, y, source, p, n);
        return;
    }
    uint8_t* out = target.pixel(x, y);
    // On the byte path any n other than 2 reads four points, so p must hold exactly two or four.
    if (n == 2)
        meanOfTwo(out, source.pixel(p[0][0], p[0][1]), source.pixel(p[1][0], p[1][1]), source.channels);
    else
        meanOfFour(out, source.pixel(p[0][0], p[0][1]), source.pixel(p[1][0], p[1][1]),
                   source.pixel(p[2][0], p[2][1]), source.pixel(p[3][0], p[3][1]), source.channels);
}

// The byte means of plain images over whole rows, the same truncating means as meanOfTwo and
// meanOfFour, in loops the compiler can vectorise (the resize window halves 2048-pixel faces
// while the user drags).
template <uint32_t C>
void halveRowBytes(const uint8_t* in, uint8_t* out, uint32_t halfWidth) {
    for (uint32_t x = 0; x < halfWidth; ++x)
        for (uint32_t c = 0; c < C; ++c) out[x * C + c] = uint8_t((in[2 * x * C + c] + in[2 * x * C + C + c]) >> 1);
}

template <uint32_t C>
void halveSquareBytes(const uint8_t* top, const uint8_t* bottom, uint8_t* out, uint32_t halfWidth) {
    for (uint32_t x = 0; x < halfWidth; ++x)
        for (uint32_t c = 0; c < C; ++c) {
            // For C = 3, x = 1 and c = 0 this is 6: bytes 6 and 9 of both rows make out[3].
            const uint32_t i = 2 * x * C + c;
            out[x * C + c] = uint8_t((top[i] + top[i + C] + bottom[i + C] + bottom[i]) >> 2);
        }
}

void halveWidthBytes(const CImage& image, CImage& half) {
    for (uint32_t y = 0; y < half.height; ++y) {
        const uint8_t* in = image.pixel(0, y);
        uint8_t* out = half.pixel(0, y);
        // Turns the channel count into a template constant once per row, which gives the inner
        // loop a fixed length. The default case would treat five channels as four, so halveWidth
        // must keep larger counts away.
        switch (image.channels) {
        case 1: halveRowBytes<1>(in, out, half.width); break;
        case 2: halveRowBytes<2>(in, out, half.width); break;
        case 3: halveRowBytes<3>(in, out, half.width); break;
        default: halveRowBytes<4>(in, out, half.width); break;
        }
    }
}

void halveHeightBytes(const CImage& image, CImage& half) {
    const size_t rowBytes = image.rowBytes();
    for (uint32_t y = 0; y < half.height; ++y) {
        const uint8_t* top = image.pixel(0, 2 * y);
        // Relies on rows lying one after another without padding. The loop below runs over bytes
        // rather than pixels, so it suits any channel count, and halveHeight needs no limit of
        // four.
        const uint8_t* bottom = top + rowBytes;
        uint8_t* out = half.pixel(0, y);
        for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t((top[i] + bottom[i]) >> 1);
    }
}

void halveBytes(const CImage& image, CImage& half) {
    const size_t rowBytes = image.rowBytes();
    for (uint32_t y = 0; y < half.height; ++y) {
        const uint8_t* top = image.pixel(0, 2 * y);
        const uint8_t* bottom = top + rowBytes;
        uint8_t* out = half.pixel(0, y);
        switch (image.channels) {
        case 1: halveSquareBytes<1>(top, bottom, out, half.width); break;
        case 2: halveSquareBytes<2>(top, bottom, out, half.width); break;
        case 3: halveSquareBytes<3>(top, bottom, out, half.width); break;
        default: halveSquareBytes<4>(top, bottom, out, half.width); break;
        }
    }
}

// The largest side that passes is 2147483647, which doubles to 4294967294.
bool fitsDoubled(uint32_t side) { return side <= std::numeric_limits<uint32_t>::max() / 2; }

// An image without pixel bytes (a zero side or zero channels) only changes its shape.
bool reshapeIfEmpty(CImage& image, uint32_t width, uint32_t height) {
    // True means the step is finished and the caller must return, since the code after it needs
    // pixel bytes.
    if (image.data) return false;
    image.allocate(width, height, image.channels);
    return true;
}

} // namespace

bool halve(CImage& image) {
    // Tested before anything is written, so a refusal leaves the image as it was. Zero counts as
    // even and goes on to reshapeIfEmpty.
    if (image.width % 2 || image.height % 2) return false;
    if (reshapeIfEmpty(image, image.width / 2, image.height / 2)) return true;
    CImage half(image.width / 2, image.height / 2, image.channels);
    // Row loops exist for one to four channels only. Normals and higher counts take the slower
    // path, where writeMean gets the channel count at run time.
    if (!averagesVectors(image) && image.channels >= 1 && image.channels <= 4) {
        halveBytes(image, half);
    } else {
        for (uint32_t y = 0; y < half.height; ++y)
            for (uint32_t x = 0; x < half.width; ++x) {
                const uint32_t p[4][2] = {{2 * x, 2 * y}, {2 * x + 1, 2 * y}, {2 * x + 1, 2 * y + 1}, {2 * x, 2 * y + 1}};
                writeMean(half, x, y, image, p, 4);
            }
    }
    half.moveInto(image);
    return true;
}

bool halveWidth(CImage& image) {
    if (image.width % 2) return false;
    if (reshapeIfEmpty(image, image.width / 2, image.height)) return true;
    CImage half(image.width / 2, image.height, image.channels);
    if (!averagesVectors(image) && image.channels >= 1 && image.channels <= 4) {
        halveWidthBytes(image, half);
    } else {
        for (uint32_t y = 0; y < half.height; ++y)
            for (uint32_t x = 0; x < half.width; ++x) {
                const uint32_t p[2][2] = {{2 * x, y}, {2 * x + 1, y}};
                writeMean(half, x, y, image, p, 2);
            }
    }
    half.moveInto(image);
    return true;
}

bool halveHeight(CImage& image) {
    if (image.height % 2) return false;
    if (reshapeIfEmpty(image, image.width, image.height / 2)) return true;
    CImage half(image.width, image.height / 2, image.channels);
    if (!averagesVectors(image)) {
        halveHeightBytes(image, half);
    } else {
        for (uint32_t y = 0; y < half.height; ++y)
            for (uint32_t x = 0; x < half.width; ++x) {
                const uint32_t p[2][2] = {{x, 2 * y}, {x, 2 * y + 1}};
                writeMean(half, x, y, image, p, 2);
            }
    }
    half.moveInto(image);
    return true;
}

// A grey row 10, 20, 31 becomes 10, 15, 20, 25, 31, 31; a single column simply appears twice.
void doubleWidth(CImage& image) {
    const uint32_t w = image.width;
    if (w == 0 || !fitsDoubled(w)) return;
    if (reshapeIfEmpty(image, 2 * w, image.height)) return;
    const uint32_t channels = image.channels;
    CImage twice(2 * w, image.height, image.channels);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            std::memcpy(twice.pixel(2 * x, y), image.pixel(x, y), channels);
            // The last old column has no right neighbour, so column 2w - 1 stays unwritten here
            // and is filled after the loop.
            if (x + 1 < w) {
                const uint32_t p[2][2] = {{x, y}, {x + 1, y}};
                writeMean(twice, 2 * x + 1, y, image, p, 2);
            }
        }
        std::memcpy(twice.pixel(2 * w - 1, y), image.pixel(w - 1, y), channels);
    }
    twice.moveInto(image);
}

void doubleHeight(CImage& image) {
    const uint32_t h = image.height;
    if (h == 0 || !fitsDoubled(h)) return;
    if (reshapeIfEmpty(image, image.width, 2 * h)) return;
    const uint32_t row = image.rowBytes();
    CImage twice(image.width, 2 * h, image.channels);
    for (uint32_t y = 0; y < h; ++y) {
        std::memcpy(twice.pixel(0, 2 * y), image.pixel(0, y), row);
        if (y + 1 < h)
            for (uint32_t x = 0; x < image.width; ++x) {
                const uint32_t p[2][2] = {{x, y}, {x, y + 1}};
                writeMean(twice, x, 2 * y + 1, image, p, 2);
            }
    }
    std::memcpy(twice.pixel(0, 2 * h - 1), image.pixel(0, h - 1), row);
    twice.moveInto(image);
}

void doubleSize(CImage& image) {
    const uint32_t w = image.width, h = image.height;
    // A zero side is not refused here; reshapeIfEmpty has to end the call for it, because 2 * w -
    // 1 further down would wrap round.
    if (!fitsDoubled(w) || !fitsDoubled(h)) return;
    if (reshapeIfEmpty(image, 2 * w, 2 * h)) return;
    const uint32_t ch = image.channels;
    CImage twice(2 * w, 2 * h, image.channels);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) {
            const uint8_t* here = image.pixel(i, j);
            std::memcpy(twice.pixel(2 * i, 2 * j), here, ch);
            // The means read from image, not from twice, so no value is truncated twice and the
            // order of the pixels does not matter.
            if (j + 1 < h) meanOfTwo(twice.pixel(2 * i, 2 * j + 1), here, image.pixel(i, j + 1), ch);
            if (i + 1 < w) meanOfTwo(twice.pixel(2 * i + 1, 2 * j), here, image.pixel(i + 1, j), ch);
            if (i + 1 < w && j + 1 < h)
                meanOfFour(twice.pixel(2 * i + 1, 2 * j + 1), here, image.pixel(i, j + 1),
                           image.pixel(i + 1, j + 1), image.pixel(i + 1, j), ch);
        }
    // The last column repeats its left neighbour, then the top row repeats the row below it.
    for (uint32_t y = 0; y + 1 < 2 * h; ++y)
        std::memcpy(twice.pixel(2 * w - 1, y), twice.pixel(2 * w - 2, y), ch);
    // Has to follow the column loop: it copies a whole row, including the corner pixel that the
    // loop has just set in row 2h - 2.
    std::memcpy(twice.pixel(0, 2 * h - 1), twice.pixel(0, 2 * h - 2), twice.rowBytes());
    twice.moveInto(image);
}
