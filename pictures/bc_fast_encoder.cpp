#include "pictures/bc_fast_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Least-squares moves of the endpoints at most; each ends the refinement when it does not help.
constexpr int RefinementRounds = 3;
// Below this spread of the colours along their axis (about byte steps) a block also tries the
// single-colour encoding of its mean.
constexpr float SmallSpread = 24.0f;

// ---- Colour blocks (BC1, and the colour half of BC2 and BC3) ------------------------------------

struct SColour {
    float r, g, b;
};

uint16_t Pack565(int r, int g, int b) { return uint16_t((r << 11) | (g << 5) | b); }

// A 5- or 6-bit field as the decoder widens it to 8 bits.
int Widen5(int v) { return (v << 3) | (v >> 2); }
int Widen6(int v) { return (v << 2) | (v >> 4); }

int Quantize(float v, int max) {
    const int q = int(std::lround(v * float(max) / 255.0f));
    return std::clamp(q, 0, max);
}

uint16_t ToColour565(const SColour& c) { return Pack565(Quantize(c.r, 31), Quantize(c.g, 63), Quantize(c.b, 31)); }

float Distance(const SColour& a, const SColour& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// For each byte value, the endpoints (as 5- or 6-bit fields) whose colour two thirds of the way
// from the first comes nearest to it: a block of one colour is encoded with every index 2.
struct SSingleColourTables {
    uint8_t five[256][2];
    uint8_t six[256][2];
    SSingleColourTables() {
        Fill(five, 31, Widen5);
        Fill(six, 63, Widen6);
    }
    static void Fill(uint8_t (&table)[256][2], int max, int (*widen)(int)) {
        for (int v = 0; v < 256; ++v) {
            int best = 1 << 30;
            for (int a = 0; a <= max; ++a)
                for (int b = 0; b <= max; ++b) {
                    const int e = std::abs((2 * widen(a) + widen(b)) - 3 * v);
                    if (e < best) best = e, table[v][0] = uint8_t(a), table[v][1] = uint8_t(b);
                }
        }
    }
};

const SSingleColourTables& SingleColourTables() {
    static const SSingleColourTables tables;
    return tables;
}

// The palette of endpoints c0 and c1: four colours, or in the three-colour mode (c0 <= c1) three
// and the transparent one.
int Palette(uint16_t c0, uint16_t c1, bool threeColours, SColour (&palette)[4]) {
    // In whole numbers, truncated, as the decoder computes them.
    const int r0 = Widen5(c0 >> 11), g0 = Widen6((c0 >> 5) & 63), b0 = Widen5(c0 & 31);
    const int r1 = Widen5(c1 >> 11), g1 = Widen6((c1 >> 5) & 63), b1 = Widen5(c1 & 31);
    palette[0] = {float(r0), float(g0), float(b0)};
    palette[1] = {float(r1), float(g1), float(b1)};
    if (threeColours) {
        palette[2] = {float((r0 + r1) / 2), float((g0 + g1) / 2), float((b0 + b1) / 2)};
        return 3;
    }
    palette[2] = {float((2 * r0 + r1) / 3), float((2 * g0 + g1) / 3), float((2 * b0 + b1) / 3)};
    palette[3] = {float((r0 + 2 * r1) / 3), float((g0 + 2 * g1) / 3), float((b0 + 2 * b1) / 3)};
    return 4;
}

struct SColourBlock {
    SColour colours[16];
    uint8_t pixel[16];  // which of the 16 pixels each colour is
    int count = 0;
    bool transparent = false;  // a pixel takes the transparent colour (three-colour mode)
};

struct SColourFit {
    uint16_t c0 = 0, c1 = 0;
    uint8_t indices[16] = {};  // per colour of the block
    float error = 1e30f;
};

// Indices for endpoints c0, c1 (in the order the mode needs) and the error they leave.
void Assign(const SColourBlock& block, uint16_t c0, uint16_t c1, SColourFit& fit) {
    SColour palette[4];
    const int n = Palette(c0, c1, block.transparent, palette);
    fit.c0 = c0, fit.c1 = c1, fit.error = 0;
    for (int i = 0; i < block.count; ++i) {
        float best = Distance(block.colours[i], palette[0]);
        uint8_t index = 0;
        for (int k = 1; k < n; ++k) {
            const float d = Distance(block.colours[i], palette[k]);
            if (d < best) best = d, index = uint8_t(k);
        }
        fit.indices[i] = index;
        fit.error += best;
    }
}

// Endpoints a, b quantized, put in the order the mode needs, and their indices.
SColourFit FitEndpoints(const SColourBlock& block, const SColour& a, const SColour& b) {
    uint16_t c0 = ToColour565(a), c1 = ToColour565(b);
    // Four colours need c0 > c1; three need c0 <= c1. Equal endpoints serve both.
    if (block.transparent ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    SColourFit fit;
    Assign(block, c0, c1, fit);
    return fit;
}

// Least squares: the endpoints that best reproduce the colours with the weights their indices
// give. False when every colour has the same weight (nothing to solve).
bool SolveEndpoints(const SColourBlock& block, const SColourFit& fit, SColour& a, SColour& b) {
    static const float Weights4[4] = {0, 1, 1.0f / 3, 2.0f / 3};
    static const float Weights3[4] = {0, 1, 0.5f, 0};
    const float* weights = block.transparent ? Weights3 : Weights4;
    float aa = 0, ab = 0, bb = 0;
    SColour ax{0, 0, 0}, bx{0, 0, 0};
    for (int i = 0; i < block.count; ++i) {
        const float w = weights[fit.indices[i]], v = 1 - w;
        aa += v * v, ab += v * w, bb += w * w;
        const SColour& c = block.colours[i];
        ax.r += v * c.r, ax.g += v * c.g, ax.b += v * c.b;
        bx.r += w * c.r, bx.g += w * c.g, bx.b += w * c.b;
    }
    const float det = aa * bb - ab * ab;
    if (std::fabs(det) < 1e-6f) return false;
    const float f = 1 / det;
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 255.0f); };
    a = {clamp((ax.r * bb - bx.r * ab) * f), clamp((ax.g * bb - bx.g * ab) * f), clamp((ax.b * bb - bx.b * ab) * f)};
    b = {clamp((bx.r * aa - ax.r * ab) * f), clamp((bx.g * aa - ax.g * ab) * f), clamp((bx.b * aa - ax.b * ab) * f)};
    return true;
}

// The principal axis of the colours about their mean: power iteration on the covariance, from
// the direction of the largest spread.
SColour PrincipalAxis(const SColourBlock& block, const SColour& mean) {
    float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (int i = 0; i < block.count; ++i) {
        const float r = block.colours[i].r - mean.r, g = block.colours[i].g - mean.g, b = block.colours[i].b - mean.b;
        xx += r * r, xy += r * g, xz += r * b, yy += g * g, yz += g * b, zz += b * b;
    }
    SColour v{xx, yy, zz};
    // Start from the covariance's row of the largest variance: never orthogonal to the axis.
    if (yy >= xx && yy >= zz) v = {xy, yy, yz};
    else if (zz >= xx) v = {xz, yz, zz};
    else v = {xx, xy, xz};
    for (int step = 0; step < 6; ++step) {
        const SColour w{xx * v.r + xy * v.g + xz * v.b, xy * v.r + yy * v.g + yz * v.b, xz * v.r + yz * v.g + zz * v.b};
        const float m = std::max({std::fabs(w.r), std::fabs(w.g), std::fabs(w.b)});
        if (m <= 0) break;
        v = {w.r / m, w.g / m, w.b / m};
    }
    return v;
}

SColourFit FitSingleColour(const SColourBlock& block, const SColour& c) {
    const SSingleColourTables& t = SingleColourTables();
    const int r = std::clamp(int(std::lround(c.r)), 0, 255), g = std::clamp(int(std::lround(c.g)), 0, 255),
              b = std::clamp(int(std::lround(c.b)), 0, 255);
    uint16_t c0 = Pack565(t.five[r][0], t.six[g][0], t.five[b][0]);
    uint16_t c1 = Pack565(t.five[r][1], t.six[g][1], t.five[b][1]);
    SColourFit fit;
    if (block.transparent || c0 == c1) return FitEndpoints(block, c, c);
    if (c0 < c1) std::swap(c0, c1);
    Assign(block, c0, c1, fit);
    return fit;
}

SColourFit FitColours(const SColourBlock& block) {
    SColour mean{0, 0, 0};
    for (int i = 0; i < block.count; ++i) mean.r += block.colours[i].r, mean.g += block.colours[i].g, mean.b += block.colours[i].b;
    mean = {mean.r / float(block.count), mean.g / float(block.count), mean.b / float(block.count)};
    const SColour axis = PrincipalAxis(block, mean);
    float low = 1e30f, high = -1e30f;
    for (int i = 0; i < block.count; ++i) {
        const SColour& c = block.colours[i];
        const float t = (c.r - mean.r) * axis.r + (c.g - mean.g) * axis.g + (c.b - mean.b) * axis.b;
        low = std::min(low, t), high = std::max(high, t);
    }
    const float length = axis.r * axis.r + axis.g * axis.g + axis.b * axis.b;
    if (length <= 0 || high - low < 0.5f) return FitSingleColour(block, mean);
    // The extremes of the projections, as colours on the axis.
    auto at = [&](float t) {
        const float s = t / length;
        return SColour{std::clamp(mean.r + axis.r * s, 0.0f, 255.0f), std::clamp(mean.g + axis.g * s, 0.0f, 255.0f),
                       std::clamp(mean.b + axis.b * s, 0.0f, 255.0f)};
    };
    SColourFit best = FitEndpoints(block, at(high), at(low));
    SColourFit current = best;
    for (int round = 0; round < RefinementRounds && best.error > 0; ++round) {
        SColour a, b;
        if (!SolveEndpoints(block, current, a, b)) break;
        current = FitEndpoints(block, a, b);
        if (current.error < best.error) best = current;
        else break;
    }
    // A block of little spread may do better as one colour made of the palette's in-between
    // entries, which reach values that no endpoint can hold.
    if (best.error > 0 && high - low < SmallSpread) {
        const SColourFit single = FitSingleColour(block, mean);
        if (single.error < best.error) best = single;
    }
    return best;
}

// A BC1 colour block at `out` (8 bytes). With `allowTransparent`, pixels of alpha below 128 take
// the transparent colour.
void EncodeColourBlock(const uint8_t rgba[64], uint32_t mask, bool allowTransparent, uint8_t* out) {
    SColourBlock block;
    uint32_t transparentPixels = 0;
    for (int p = 0; p < 16; ++p) {
        if (!(mask & (1u << p))) continue;
        const uint8_t* c = rgba + 4 * p;
        if (allowTransparent && c[3] < 128) {
            transparentPixels |= 1u << p;
            continue;
        }
        block.colours[block.count] = {float(c[0]), float(c[1]), float(c[2])};
        block.pixel[block.count++] = uint8_t(p);
    }
    block.transparent = transparentPixels != 0;
    uint32_t indices = 0;
    uint16_t c0 = 0, c1 = 0;
    if (block.count == 0) {
        indices = 0xFFFFFFFFu;  // every pixel transparent, or none exists
    } else {
        const SColourFit fit = FitColours(block);
        c0 = fit.c0, c1 = fit.c1;
        for (int i = 0; i < block.count; ++i) indices |= uint32_t(fit.indices[i]) << (2 * block.pixel[i]);
        for (int p = 0; p < 16; ++p)
            if (transparentPixels & (1u << p)) indices |= 3u << (2 * p);
    }
    out[0] = uint8_t(c0), out[1] = uint8_t(c0 >> 8), out[2] = uint8_t(c1), out[3] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(indices >> (8 * i));
}

// ---- Channel blocks (BC4, each half of BC5, BC3's alpha) ----------------------------------------

// The eight values of endpoints a0 > a1.
void ChannelPalette(int a0, int a1, int (&palette)[8]) {
    palette[0] = a0, palette[1] = a1;
    for (int i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
}

struct SChannelFit {
    int a0 = 0, a1 = 0;
    uint8_t indices[16] = {};
    int error = 1 << 30;
};

SChannelFit AssignChannel(const int* values, int count, int a0, int a1) {
    SChannelFit fit;
    fit.a0 = a0, fit.a1 = a1, fit.error = 0;
    int palette[8];
    ChannelPalette(a0, a1, palette);
    for (int i = 0; i < count; ++i) {
        int best = 1 << 30;
        for (int k = 0; k < 8; ++k) {
            const int d = (values[i] - palette[k]) * (values[i] - palette[k]);
            if (d < best) best = d, fit.indices[i] = uint8_t(k);
        }
        fit.error += best;
    }
    return fit;
}

// An 8-byte channel block of byte `channel` of the existing pixels.
void EncodeChannelBlock(const uint8_t rgba[64], uint32_t mask, int channel, uint8_t* out) {
    int values[16];
    uint8_t pixel[16];
    int count = 0, low = 255, high = 0;
    for (int p = 0; p < 16; ++p) {
        if (!(mask & (1u << p))) continue;
        values[count] = rgba[4 * p + channel];
        low = std::min(low, values[count]), high = std::max(high, values[count]);
        pixel[count++] = uint8_t(p);
    }
    uint64_t bits = 0;
    if (count == 0 || low == high) {
        // One value: both endpoints hold it, every index 0.
        bits = uint64_t(count ? high : 0) | (uint64_t(count ? high : 0) << 8);
    } else {
        SChannelFit best = AssignChannel(values, count, high, low), current = best;
        static const float Weights[8] = {0, 1, 1.0f / 7, 2.0f / 7, 3.0f / 7, 4.0f / 7, 5.0f / 7, 6.0f / 7};
            for (int round = 0; round < RefinementRounds && best.error > 0; ++round) {
            float aa = 0, ab = 0, bb = 0, ax = 0, bx = 0;
            for (int i = 0; i < count; ++i) {
                const float w = Weights[current.indices[i]], v = 1 - w;
                aa += v * v, ab += v * w, bb += w * w, ax += v * float(values[i]), bx += w * float(values[i]);
            }
            const float det = aa * bb - ab * ab;
            if (std::fabs(det) < 1e-6f) break;
            const int a0 = std::clamp(int(std::lround((ax * bb - bx * ab) / det)), 0, 255);
            const int a1 = std::clamp(int(std::lround((bx * aa - ax * ab) / det)), 0, 255);
            if (a0 <= a1) break;  // the eight-value mode needs a0 > a1
            current = AssignChannel(values, count, a0, a1);
            if (current.error < best.error) best = current;
            else break;
        }
        bits = uint64_t(best.a0) | (uint64_t(best.a1) << 8);
        for (int i = 0; i < count; ++i) bits |= uint64_t(best.indices[i]) << (16 + 3 * pixel[i]);
    }
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(bits >> (8 * i));
}

// BC2's alpha: four bits a pixel, rounded.
void EncodeExplicitAlpha(const uint8_t rgba[64], uint8_t* out) {
    for (int i = 0; i < 8; ++i) {
        const int lowAlpha = (rgba[4 * (2 * i) + 3] * 15 + 127) / 255;
        const int highAlpha = (rgba[4 * (2 * i + 1) + 3] * 15 + 127) / 255;
        out[i] = uint8_t(lowAlpha | (highAlpha << 4));
    }
}

}  // namespace

void EncodeBlockFast(DdsFormat format, const uint8_t rgba[64], uint32_t mask, uint8_t* out) {
    switch (format) {
    case DdsFormat::BC1: EncodeColourBlock(rgba, mask, true, out); break;
    case DdsFormat::BC2:
        EncodeExplicitAlpha(rgba, out);
        EncodeColourBlock(rgba, mask, false, out + 8);
        break;
    case DdsFormat::BC3:
        EncodeChannelBlock(rgba, mask, 3, out);
        EncodeColourBlock(rgba, mask, false, out + 8);
        break;
    case DdsFormat::BC4: EncodeChannelBlock(rgba, mask, 0, out); break;
    case DdsFormat::BC5:
        EncodeChannelBlock(rgba, mask, 0, out);
        EncodeChannelBlock(rgba, mask, 1, out + 8);
        break;
    default: break;
    }
}
