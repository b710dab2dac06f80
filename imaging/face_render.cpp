#include "imaging/face_render.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "codec/worker_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The decoded normal component of every byte value, (b - 128) / 127 exactly as
// CImage::normalAt works it out: looking it up costs a load instead of a division per channel,
// and needs no per-face copy of the normals.
struct SNormalTable {
    float component[256];
    SNormalTable() {
        for (int b = 0; b < 256; ++b) component[b] = (float(b) - 128.0f) / 127.0f;
    }
};
const SNormalTable normalTable;

// Unit vectors from the pixels of one row towards the light: the part of LitValue that depends
// on the position only. Each step is LitValue's own (x*x + y*y + z*z, its square root, three
// divisions), and the processor's packed square root and division round exactly like the single
// ones, so four pixels at a time give the same floats. A pixel with no direction to the light
// gets the zero vector, which lights it 0 as LitValue does.
void TowardsLight(const SFloat3& light, float py, int drawX, uint32_t width, float* ux, float* uy, float* uz) {
    const float ly = light.y - py;
    const float lz = light.z;
    uint32_t x = 0;
#if defined(__SSE2__)
    const __m128 lightX = _mm_set1_ps(light.x), originX = _mm_set1_ps(float(drawX));
    const __m128 vy = _mm_set1_ps(ly), vz = _mm_set1_ps(lz), zero = _mm_setzero_ps();
    const __m128 yy = _mm_mul_ps(vy, vy), zz = _mm_mul_ps(vz, vz);
    for (; x + 4 <= width; x += 4) {
        const __m128 column = _mm_cvtepi32_ps(_mm_setr_epi32(int(x), int(x + 1), int(x + 2), int(x + 3)));
        const __m128 vx = _mm_sub_ps(lightX, _mm_add_ps(column, originX));
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), yy), zz));
        const __m128 some = _mm_cmpgt_ps(length, zero);  // false for 0 and for no number
        _mm_storeu_ps(ux + x, _mm_and_ps(some, _mm_div_ps(vx, length)));
        _mm_storeu_ps(uy + x, _mm_and_ps(some, _mm_div_ps(vy, length)));
        _mm_storeu_ps(uz + x, _mm_and_ps(some, _mm_div_ps(vz, length)));
    }
#endif
    for (; x < width; ++x) {
        SFloat3 l{light.x - (float(x) + float(drawX)), ly, lz};
        const float length = l.length();
        if (!(length > 0.0f)) {
            ux[x] = uy[x] = uz[x] = 0.0f;
            continue;
        }
        l.divide(length);
        ux[x] = l.x;
        uy[x] = l.y;
        uz[x] = l.z;
    }
}

struct SRowScratch {
    std::vector<float> ux, uy, uz;
    explicit SRowScratch(uint32_t width) : ux(width), uy(width), uz(width) {}
};

void LightRow(const CImage& source, CImage& output, const SFloat3& light, int drawX, int drawY, uint32_t y,
              SRowScratch& scratch) {
    const uint32_t width = source.width;
    TowardsLight(light, float(y) + float(drawY), drawX, width, scratch.ux.data(), scratch.uy.data(),
                 scratch.uz.data());
    const float* n = normalTable.component;
    const float *ux = scratch.ux.data(), *uy = scratch.uy.data(), *uz = scratch.uz.data();
    const uint8_t* s = source.pixel(0, y);
    uint8_t* o = output.pixel(0, y);
    const uint32_t channels = source.channels;
    const float zeroComponent = n[128];
    for (uint32_t x = 0; x < width; ++x, s += channels, o += 3) {
        const float nx = n[s[0]];
        const float ny = channels > 1 ? n[s[1]] : zeroComponent;
        const float nz = channels > 2 ? n[s[2]] : zeroComponent;
        float d = nx * ux[x] + ny * uy[x] + nz * uz[x];  // SFloat3::dot, term by term
        if (!(d >= 0.0f)) d = 0.0f;
        if (d > 1.0f) d = 1.0f;
        const uint8_t g = uint8_t(int32_t(d * 255.0f));  // 0 <= d * 255 <= 255: truncation
        o[0] = o[1] = o[2] = g;
    }
}

void AlphaRow(const CImage& source, CImage& output, uint32_t y, uint32_t checkerScale) {
    const uint8_t* s = source.pixel(0, y);
    uint8_t* o = output.pixel(0, y);
    const uint32_t channels = source.channels;
    for (uint32_t x = 0; x < source.width; ++x, s += channels, o += 3) {
        const float a = float(s[3]) / 255.0f;
        const float bg = CheckerValue(x / checkerScale, y / checkerScale);
        for (int j = 0; j < 3; ++j) o[j] = SFloat3::truncToByte((1.0f - a) * bg + a * float(s[j]));
    }
}

void CopyRow(const CImage& source, CImage& output, uint32_t y) {
    const uint8_t* s = source.pixel(0, y);
    uint8_t* o = output.pixel(0, y);
    const uint32_t channels = source.channels;
    for (uint32_t x = 0; x < source.width; ++x, s += channels, o += 3)
        for (uint32_t j = 0; j < 3; ++j) o[j] = s[j < channels ? j : 0];
}

// Below this many pixels a face is rendered on the calling thread: starting workers would cost
// more than they save (a cube's 128-pixel cells are 16384 pixels each).
constexpr uint64_t ThreadedPixels = 1u << 16;
constexpr uint32_t BandRows = 16;

}  // namespace

void RenderFace(const CImage& source, CImage& output, const SFloat3& light, int drawX, int drawY,
                uint32_t checkerScale) {
    if (checkerScale == 0) checkerScale = 1;
    if (source.channels == 3 && !source.normalMap) {  // shown as it is
        std::memcpy(output.data, source.data, source.byteSize());
        return;
    }
    const uint32_t height = source.height;
    auto band = [&](uint32_t first, uint32_t last, SRowScratch* scratch) {
        for (uint32_t y = first; y < last; ++y) {
            if (source.channels >= 4)
                AlphaRow(source, output, y, checkerScale);
            else if (source.normalMap)
                LightRow(source, output, light, drawX, drawY, y, *scratch);
            else
                CopyRow(source, output, y);
        }
    };
    const bool lit = source.channels < 4 && source.normalMap;
    const uint32_t workers = std::min(UsableCores(), (height + BandRows - 1) / BandRows);
    if (source.byteSize() / source.channels < ThreadedPixels || workers < 2) {
        SRowScratch scratch(lit ? source.width : 0);
        band(0, height, &scratch);
        return;
    }
    const uint32_t bands = (height + BandRows - 1) / BandRows;
    std::atomic<uint32_t> next{0};
    RunWorkers(workers, [&](uint32_t) {
        SRowScratch scratch(lit ? source.width : 0);
        for (uint32_t b = next++; b < bands; b = next++)
            band(b * BandRows, std::min(height, (b + 1) * BandRows), &scratch);
    });
}
