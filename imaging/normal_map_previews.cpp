#include "imaging/normal_map_previews.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "codec/worker_pool.h"
#include "imaging/shown_colour.h"

void makeResourceImage(const CImage& preview, CImage& out) {
    out.allocate(PreviewSide, PreviewSide, 3);
    out.normalMap = false;
    for (uint32_t y = 0; y < PreviewSide; ++y)
        for (uint32_t x = 0; x < PreviewSide; ++x) {
            const bool oneSide = (x % 32 < 16) != (y % 32 < 16);
            const uint8_t v = oneSide ? 191 : 255;
            uint8_t* p = out.pixel(x, y);
            p[0] = p[1] = p[2] = v;
        }
    if (preview.channels == 2) {
        // Grey with alpha: blended over the board as grey, not pasted as red and green. A normal
        // map of two channels: its x and y as every other view shows them, opaque.
        for (uint32_t y = 0; y < std::min(preview.height, PreviewSide); ++y)
            for (uint32_t x = 0; x < std::min(preview.width, PreviewSide); ++x) {
                uint8_t rgba[4];
                ShownRgba(preview, preview.pixel(x, y), rgba);
                out.blendPixel(x, y, rgba, rgba[3]);
            }
        return;
    }
    out.paste(preview, 0, 0);
}

bool renderBumpImage(const CImage& normalPreview, const CImage& preview, const SFloat3& light, CImage& out,
                     const SNormalMapParameters& p) {
    out.allocate(PreviewSide, PreviewSide, 3);
    out.normalMap = false;
    if (normalPreview.width != PreviewSide || normalPreview.height != PreviewSide || normalPreview.channels != 3)
        return false;
    if (!p.normalMode && (preview.width != PreviewSide || preview.height != PreviewSide)) return false;
    for (uint32_t j = 0; j < PreviewSide; ++j)
        for (uint32_t i = 0; i < PreviewSide; ++i) {
            float v;
            if (p.normalMode) {
                const SFloat3 n = normalPreview.normalAt(i, j);
                v = n.length() == 0.0f ? 0.0f : std::max(0.0f, light.dot(n));
            } else {
                v = heightAt(preview, i, j, p) * 0.015625f;
            }
            if (v > 1.0f) v = 1.0f;
            const float rgb[3] = {v, v, v};
            out.setPixelFloats(i, j, rgb);
        }
    return true;
}

namespace {

// One column of the relief: field column q of field row p, drawn from row `first` to `last` of
// the field's own height units in grey c.
struct SReliefColumn {
    int32_t first, last;
    uint8_t c;
};

const double ReliefSlant = std::sqrt(0.4);

// Runs reach at most this far; anything higher lies above the picture anyway (which is 130 rows
// tall), and the limit keeps huge height scales within int32_t.
constexpr double RunLimit = 1 << 20;

int32_t clampedRunBound(double v) { return int32_t(std::clamp(v, -RunLimit, RunLimit)); }

// The columns of field row p (192 of them), as the painter's loop walks them.
void reliefRow(const CImage& relief, const CImage& normalPreview, const SFloat3& light, uint32_t p,
               const SNormalMapParameters& params, SReliefColumn* columns) {
    const SFloat3 light2{-light.x, -light.y, 0.0f};
    const uint32_t row = 2 * p;
    for (uint32_t q = 0; q < 192; ++q) {
        const uint32_t e0 = q * 256 / 192;
        const uint32_t e1 = (q + 1) * 256 / 192;
        const float h0 = heightAt(relief, e0, row, params);
        const float hA = p > 0 ? heightAt(relief, e0, row - 2, params) : 0.0f;
        const float hB = e1 < 256 ? heightAt(relief, e1, row, params) : 0.0f;
        const float hC = p > 0 && e1 < 256 ? heightAt(relief, e1, row - 2, params) : 0.0f;
        const float lo = std::min(hA, std::min(hB, hC));

        const SFloat3 n = normalPreview.normalAt(2 * q / 3, p);
        float shade = 0.0f;
        if (n.length() != 0.0f) {
            shade = std::max(0.0f, light.dot(n)) + std::max(0.0f, 0.5f * light2.dot(n));
            if (shade > 1.0f) shade = 1.0f;
        }
        if (q == 191) shade = 0.65f;
        if (p == 0) shade = 0.3f;

        // The run starts at trunc(lo - 1) and goes on while y < h0, or once more where y hits lo
        // exactly: its last y is the first one at or above h0 when that equals lo, else the one
        // before.
        const int32_t first = clampedRunBound(std::trunc(double(lo) - 1.0));
        int32_t stop = first;
        if (h0 > float(first)) stop = std::max<int32_t>(first, clampedRunBound(std::ceil(double(h0))));
        const int32_t last = float(stop) == lo ? stop : stop - 1;
        columns[q] = {first, last, SFloat3::truncToByte(shade * 255.0f)};
    }
}

// Draws every column into the output rows [rowBegin, rowEnd) of `grey` (one byte per pixel: every
// write is grey on a black start, so the picture's three channels stay equal and are drawn once).
// A plot sets its pixel and blends its four neighbours; only the writes that land in the band
// are made, in drawing order, so bands can be drawn at the same time.
void drawBand(const std::vector<SReliefColumn>& columns, uint8_t* grey, int32_t rowBegin, int32_t rowEnd) {
    const int32_t w = int32_t(ReliefWidth), h = int32_t(ReliefHeight);
    auto inBand = [&](int32_t y) { return y >= rowBegin && y < rowEnd; };
    // blendPixel at weight 128.
    auto blend = [](uint8_t& p, uint8_t c) { p = uint8_t((uint32_t(p) * 127u + uint32_t(c) * 128u) / 255u); };
    for (int32_t p = 127; p >= 0; --p) {
        const double lift = ReliefSlant * p;
        for (int32_t q = 0; q < 192; ++q) {
            const SReliefColumn& col = columns[size_t(p) * 192 + size_t(q)];
            // Conversions to integers truncate toward zero, as the positions are defined.
            const int32_t X = int32_t(lift + q);
            if (X < 0 || X >= w) continue;
            // Rows below rowBegin - 1 cannot touch the band; skip them (Y grows with y).
            int32_t y = std::max<int32_t>(col.first, int32_t(std::floor(double(rowBegin) - 2.0 - lift)));
            for (; y <= col.last; ++y) {
                const int32_t Y = int32_t(lift + y);  // y is within +-2^20, lift below 81
                if (Y < 0) continue;
                if (Y >= h || Y > rowEnd) break;
                uint8_t* row = grey + size_t(Y) * size_t(w);
                if (inBand(Y)) {
                    row[X] = col.c;
                    if (X > 0) blend(row[X - 1], col.c);
                    if (X + 1 < w) blend(row[X + 1], col.c);
                }
                if (Y > 0 && inBand(Y - 1)) blend(row[X - w], col.c);
                if (Y + 1 < h && inBand(Y + 1)) blend(row[X + w], col.c);
            }
        }
    }
}

} // namespace

bool renderReliefImage(const CImage& relief, const CImage& normalPreview, const SFloat3& light, CImage& out,
                       uint32_t workers, const SNormalMapParameters& params) {
    out.allocate(ReliefWidth, ReliefHeight, 3);
    out.normalMap = false;
    if (!out.data) return false;
    std::fill(out.data, out.data + out.byteSize(), uint8_t(0));
    if (relief.width != ReliefSide || relief.height != ReliefSide || !relief.data ||
        normalPreview.width != PreviewSide || normalPreview.height != PreviewSide || normalPreview.channels != 3)
        return false;

    std::vector<SReliefColumn> columns(size_t(128) * 192);
    for (uint32_t p = 0; p < 128; ++p) reliefRow(relief, normalPreview, light, p, params, &columns[size_t(p) * 192]);

    // Bands of output rows, taken from a shared counter: every band walks all columns, so one
    // worker draws a single band, and several get a few bands each to even out their loads.
    const int32_t height = int32_t(ReliefHeight);
    const int32_t wanted = workers <= 1 ? 1 : int32_t(std::min<uint32_t>(workers, 16) * 4);
    const int32_t BandRows = (height + wanted - 1) / wanted;
    const int32_t Bands = (height + BandRows - 1) / BandRows;
    std::vector<uint8_t> grey(size_t(ReliefWidth) * ReliefHeight, 0);
    std::atomic<int32_t> next{0};
    RunWorkers(std::max<uint32_t>(1, std::min<uint32_t>(workers, uint32_t(Bands))), [&](uint32_t) {
        for (int32_t b = next++; b < Bands; b = next++)
            drawBand(columns, grey.data(), b * BandRows, std::min<int32_t>((b + 1) * BandRows, height));
    });
    for (size_t i = 0; i < grey.size(); ++i) out.data[3 * i] = out.data[3 * i + 1] = out.data[3 * i + 2] = grey[i];
    return true;
}
