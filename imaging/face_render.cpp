#include "imaging/face_render.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "codec/worker_pool.h"
#include "imaging/shown_colour.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Below this many pixels a face is worked on by the calling thread: starting workers would cost
// more than they save (a cube's 128-pixel cells are 16384 pixels each).
constexpr uint64_t ThreadedPixels = 1u << 16;
constexpr uint32_t BandRows = 16;

// Calls work(first, last) on bands of rows [first, last) covering 0 .. height, on the usable
// cores when the face has `pixels` enough.
template <class Work>
void ForBands(uint32_t height, uint64_t pixels, const Work& work) {
    const uint32_t bands = (height + BandRows - 1) / BandRows;
    const uint32_t workers = std::min(UsableCores(), bands);
    if (pixels < ThreadedPixels || workers < 2) {
        work(0, height);
        return;
    }
    std::atomic<uint32_t> next{0};
    RunWorkers(workers, [&](uint32_t) {
        for (uint32_t b = next++; b < bands; b = next++) work(b * BandRows, std::min(height, (b + 1) * BandRows));
    });
}

}  // namespace

uint8_t CheckerValue(uint32_t x, uint32_t y) { return ((x % 32 < 16) != (y % 32 < 16)) ? 191 : 255; }

uint8_t LitValue(const SFloat3& normal, const SFloat3& light, float px, float py) {
    SFloat3 l{light.x - px, light.y - py, light.z};
    const float length = l.length();
    if (!(length > 0.0f)) return 0;  // no direction: the dot product would be no number
    l.divide(length);
    float d = normal.dot(l);
    if (!(d >= 0.0f)) d = 0.0f;  // facing away, or not a number
    if (d > 1.0f) d = 1.0f;      // a decoded normal can be a little longer than 1
    return SFloat3::truncToByte(d * 255.0f);
}

void SNormalPlanes::build(const CImage& source) {
    const size_t n = size_t(source.width) * source.height;
    if (!x || size_t(width) * height != n) {
        // Uninitialised: every byte is written below.
        x.reset(new int8_t[n]);
        y.reset(new int8_t[n]);
        z.reset(new int8_t[n]);
    }
    width = source.width;
    height = source.height;
    const uint32_t channels = source.channels;
    auto rows = [&](uint32_t first, uint32_t last) {
        for (size_t i = size_t(first) * width; i < size_t(last) * width; ++i) {
            const uint8_t* p = source.data + i * channels;
            x[i] = int8_t(int(p[0]) - 128);
            y[i] = channels > 1 ? int8_t(int(p[1]) - 128) : 0;
            z[i] = channels > 2 ? int8_t(int(p[2]) - 128) : 0;
        }
    };
    if (!source.data || channels == 0) {
        std::memset(x.get(), 0, n);
        std::memset(y.get(), 0, n);
        std::memset(z.get(), 0, n);
        return;
    }
    ForBands(height, n, rows);
}

namespace {

// The decoded normal component of every byte value, (b - 128) / 127 exactly as
// CImage::normalAt works it out.
struct SNormalTable {
    float component[256];
    SNormalTable() {
        for (int b = 0; b < 256; ++b) component[b] = (float(b) - 128.0f) / 127.0f;
    }
};
const SNormalTable normalTable;

// The exact grey of one pixel, LitValue on the normal CImage::normalAt would decode.
uint8_t ExactLit(const SNormalPlanes& planes, size_t i, const SFloat3& light, float px, float py) {
    const float* n = normalTable.component;
    const SFloat3 normal{n[uint8_t(planes.x[i] + 128)], n[uint8_t(planes.y[i] + 128)], n[uint8_t(planes.z[i] + 128)]};
    return LitValue(normal, light, px, py);
}

// One row of a lit normal map.
//
// LitValue needs a square root and three divisions per pixel. Here four pixels at a time get an
// estimate q of 255 * d instead: the dot product of the integer normal (byte - 128) with the
// light vector, times an approximate 1 / length (the processor's reciprocal square root refined
// by one Newton step) and 255 / 127. Worked through, q is within 6e-4 of the float value LitValue
// truncates (its rounding and the estimate's together stay below 2.3e-6 in d, times 255), so
// wherever q is more than Margin from the next whole number the truncated grey is the same: below
// 1 it is 0 (a slightly negative d also gives 0), above 255 it is 255 (clamped), and in between
// trunc(q). The pixels that fall within the margin (about one in a hundred), and any without a
// usable length (the light on the pixel, lengths beyond float range, no number), are worked out
// exactly by LitValue. So every byte is LitValue's, at a fraction of the cost.
constexpr float Margin = 0.004f;

void LightRow(const SNormalPlanes& planes, CImage& output, const SFloat3& light, int drawX, int drawY, uint32_t y) {
    const uint32_t width = planes.width;
    const float py = float(y) + float(drawY);
    const size_t row = size_t(y) * width;
    uint8_t* o = output.pixel(0, y);
    uint32_t x = 0;
#if defined(__SSE2__)
    const float ly = light.y - py, lz = light.z;
    const __m128 lightX = _mm_set1_ps(light.x), originX = _mm_set1_ps(float(drawX));
    const __m128 vy = _mm_set1_ps(ly), vz = _mm_set1_ps(lz);
    const __m128 yyzz = _mm_set1_ps(ly * ly + lz * lz);
    const __m128 half = _mm_set1_ps(0.5f), threeHalves = _mm_set1_ps(1.5f);
    const __m128 scale = _mm_set1_ps(255.0f / 127.0f);
    const __m128 smallest = _mm_set1_ps(1e-30f), largest = _mm_set1_ps(1e30f);
    const __m128 low = _mm_set1_ps(1.0f - Margin), high = _mm_set1_ps(255.0f + Margin);
    const __m128 margin = _mm_set1_ps(Margin), oneLessMargin = _mm_set1_ps(1.0f - Margin);
    const __m128 minusOne = _mm_set1_ps(-1.0f), top = _mm_set1_ps(256.0f);
    const __m128i full = _mm_set1_epi32(255);
    auto load = [](const int8_t* p) {
        int32_t four;
        std::memcpy(&four, p, 4);
        __m128i v = _mm_cvtsi32_si128(four);
        v = _mm_unpacklo_epi8(v, v);
        v = _mm_unpacklo_epi16(v, v);
        return _mm_cvtepi32_ps(_mm_srai_epi32(v, 24));  // each byte sign-extended
    };
    for (; x + 4 <= width; x += 4) {
        const __m128 column = _mm_cvtepi32_ps(_mm_setr_epi32(int(x), int(x + 1), int(x + 2), int(x + 3)));
        const __m128 vx = _mm_sub_ps(lightX, _mm_add_ps(column, originX));
        const __m128 s = _mm_add_ps(_mm_mul_ps(vx, vx), yyzz);
        const __m128 r0 = _mm_rsqrt_ps(s);
        const __m128 r = _mm_mul_ps(r0, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, s), _mm_mul_ps(r0, r0))));
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(load(planes.x.get() + row + x), vx),
                                                 _mm_mul_ps(load(planes.y.get() + row + x), vy)),
                                      _mm_mul_ps(load(planes.z.get() + row + x), vz));
        const __m128 q = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_mul_ps(dot, r), scale), minusOne), top);
        const __m128i whole = _mm_cvttps_epi32(q);
        const __m128 fraction = _mm_sub_ps(q, _mm_cvtepi32_ps(whole));
        const __m128 black = _mm_cmplt_ps(q, low);
        const __m128 white = _mm_cmpgt_ps(q, high);
        const __m128 between = _mm_and_ps(_mm_cmpgt_ps(fraction, margin), _mm_cmplt_ps(fraction, oneLessMargin));
        const __m128 usable = _mm_and_ps(_mm_cmpge_ps(s, smallest), _mm_cmple_ps(s, largest));
        const int sure = _mm_movemask_ps(_mm_and_ps(usable, _mm_or_ps(_mm_or_ps(black, white), between)));
        // 0 where black, 255 where white, else the whole part.
        __m128i grey = _mm_andnot_si128(_mm_castps_si128(black), whole);
        grey = _mm_or_si128(_mm_andnot_si128(_mm_castps_si128(white), grey), _mm_and_si128(_mm_castps_si128(white), full));
        // The four greys as bytes g0..g3, laid out g0 g0 g0 g1 | g1 g1 g2 g2 | g2 g3 g3 g3.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(grey, grey), grey);
        const uint32_t four = uint32_t(_mm_cvtsi128_si32(bytes));
        const uint32_t g0 = four & 0xFF, g1 = (four >> 8) & 0xFF, g2 = (four >> 16) & 0xFF, g3 = four >> 24;
        const uint32_t words[3] = {g0 * 0x010101u | g1 << 24, g1 * 0x0101u | g2 * 0x01010000u, g2 | g3 * 0x01010100u};
        uint8_t* p = o + 3 * size_t(x);
        std::memcpy(p, words, 12);
        if (sure != 0xF)
            for (int i = 0; i < 4; ++i)
                if (!(sure & (1 << i)))
                    std::memset(p + 3 * i, ExactLit(planes, row + x + i, light, float(x + i) + float(drawX), py), 3);
    }
#endif
    for (; x < width; ++x) {
        const uint8_t value = ExactLit(planes, row + x, light, float(x) + float(drawX), py);
        uint8_t* p = o + 3 * size_t(x);
        p[0] = p[1] = p[2] = value;
    }
}

void AlphaRow(const CImage& source, CImage& output, uint32_t y, uint32_t checkerScale) {
    const uint8_t* s = source.pixel(0, y);
    uint8_t* o = output.pixel(0, y);
    const uint32_t channels = source.channels;
    for (uint32_t x = 0; x < source.width; ++x, s += channels, o += 3) {
        uint8_t rgba[4];
        ShownRgba(source, s, rgba);
        const float a = float(rgba[3]) / 255.0f;
        const float bg = CheckerValue(x / checkerScale, y / checkerScale);
        for (int j = 0; j < 3; ++j) o[j] = SFloat3::truncToByte((1.0f - a) * bg + a * float(rgba[j]));
    }
}

void CopyRow(const CImage& source, CImage& output, uint32_t y) {
    const uint8_t* s = source.pixel(0, y);
    uint8_t* o = output.pixel(0, y);
    const uint32_t channels = source.channels;
    for (uint32_t x = 0; x < source.width; ++x, s += channels, o += 3)
        for (uint32_t j = 0; j < 3; ++j) o[j] = s[j < channels ? j : 0];
}

}  // namespace

void RenderFace(const CImage& source, CImage& output, const SFloat3& light, int drawX, int drawY,
                uint32_t checkerScale, const SNormalPlanes* planes) {
    if (source.channels == 3 && !source.normalMap) {  // shown as it is
        std::memcpy(output.data, source.data, source.byteSize());
        return;
    }
    if (checkerScale == 0) checkerScale = 1;
    const bool lit = source.channels < 4 && source.normalMap;
    SNormalPlanes own;
    if (lit && (!planes || !planes->fits(source))) {
        own.build(source);
        planes = &own;
    }
    auto band = [&](uint32_t first, uint32_t last) {
        for (uint32_t y = first; y < last; ++y) {
            if (lit)
                LightRow(*planes, output, light, drawX, drawY, y);
            else if (ShowsAlpha(source))
                AlphaRow(source, output, y, checkerScale);
            else
                CopyRow(source, output, y);
        }
    };
    ForBands(source.height, uint64_t(source.width) * source.height, band);
}
