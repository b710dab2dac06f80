/*
 * Shrinks or enlarges faces into small pictures. DrawThumbnail checks its input, gets each face's
 * size from FitInto and has DrawFitted average the face over the checkerboard. SampleNearest uses
 * the same fitting but picks single pixels and keeps the source's channels.
 */
#include "imaging/thumbnail.h"

#include <algorithm>

#include "imaging/shown_colour.h"
#include "imaging/viewer_screen.h"

// The longer side is the divisor and must not be 0. A 300 x 200 picture in box 64 gives 64 x 42;
// 1000 x 3 would give height 0 and is raised to 1.
void FitInto(uint32_t w, uint32_t h, uint32_t box, uint32_t& fitW, uint32_t& fitH) {
    if (w >= h) {
        fitW = box;
        fitH = uint32_t(std::max<uint64_t>(1, uint64_t(h) * box / w));
    } else {
        fitH = box;
        fitW = uint32_t(std::max<uint64_t>(1, uint64_t(w) * box / h));
    }
}

namespace {

// Draws `face` scaled to w x h with its bottom-left corner at (x0, y0) of `out`. Each output
// pixel averages the source pixels its area covers (at least one), so shrinking does not alias
// and growing repeats pixels; the average is then laid over the checkerboard of `out`.
void DrawFitted(const CImage& face, CImage& out, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
    for (uint32_t oy = 0; oy < h; ++oy) {
        const uint32_t sy0 = uint32_t(uint64_t(oy) * face.height / h);
        // Shrinking 10 rows to 4 covers rows 0-1, 2-4, 5-6 and 7-9, without gaps. Growing 2 to 4
        // would leave some areas empty, so sy0 + 1 makes them one row: 0, 0, 1, 1.
        const uint32_t sy1 = std::max(sy0 + 1, uint32_t(uint64_t(oy + 1) * face.height / h));
        for (uint32_t ox = 0; ox < w; ++ox) {
            const uint32_t sx0 = uint32_t(uint64_t(ox) * face.width / w);
            const uint32_t sx1 = std::max(sx0 + 1, uint32_t(uint64_t(ox + 1) * face.width / w));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (uint32_t sy = sy0; sy < sy1; ++sy)
                for (uint32_t sx = sx0; sx < sx1; ++sx) {
                    uint8_t rgba[4];
                    ShownRgba(face, face.pixel(sx, sy), rgba);
                    for (int j = 0; j < 4; ++j) sum[j] += rgba[j];
                }
            const uint64_t n = uint64_t(sy1 - sy0) * (sx1 - sx0);
            const float a = float(sum[3] / n) / 255.0f;
            // Uses coordinates of the whole picture, so the pattern runs on unbroken from the
            // board around the face.
            const float bg = CheckerValue(x0 + ox, y0 + oy);
            uint8_t* o = out.pixel(x0 + ox, y0 + oy);
            for (int j = 0; j < 3; ++j) o[j] = SFloat3::truncToByte((1.0f - a) * bg + a * float(sum[j] / n));
        }
    }
}

}  // namespace

bool DrawThumbnail(const std::vector<const CImage*>& faces, uint32_t size, CImage& out) {
    if (faces.empty() || faces.size() > ThumbnailFaces || size == 0) return false;
    for (const CImage* f : faces)
        if (!f || !f->data || f->width == 0 || f->height == 0) return false;
    uint32_t w = 0, h = 0;
    // At size 1 a grid cell would have side 0, so only the first face is drawn.
    if (faces.size() == 1 || size < 2) {
        FitInto(faces[0]->width, faces[0]->height, size, w, h);
        out.allocate(w, h, 3);
        DrawFitted(*faces[0], out, 0, 0, w, h);
        return true;
    }
    out.allocate(size, size, 3);
    // Stays visible beside fitted faces, in unused cells and, for an odd size, in the column and
    // row the cells leave over.
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            uint8_t* p = out.pixel(x, y);
            p[0] = p[1] = p[2] = CheckerValue(x, y);
        }
    const uint32_t cell = size / 2;
    for (size_t k = 0; k < faces.size(); ++k) {
        FitInto(faces[k]->width, faces[k]->height, cell, w, h);
        // Row 0 of the picture is its bottom row: the first row of cells is the upper one.
        const uint32_t cellX = uint32_t(k % 2) * cell;
        // Size 65 has cells of 32, starting at row 33 for faces 0 and 1 and at row 1 for the
        // others.
        const uint32_t cellY = size - uint32_t(k / 2 + 1) * cell;
        DrawFitted(*faces[k], out, cellX + (cell - w) / 2, cellY + (cell - h) / 2, w, h);
    }
    return true;
}

void SampleNearest(const CImage& source, uint32_t maxSide, CImage& out) {
    uint32_t w = source.width, h = source.height;
    if (w > maxSide || h > maxSide) FitInto(source.width, source.height, maxSide, w, h);
    out.allocate(w, h, source.channels);
    // ShownRgba needs the flag to tell a two-channel normal map from grey with alpha.
    out.normalMap = source.normalMap;
    const uint32_t channels = source.channels;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t sy = uint32_t(uint64_t(y) * source.height / h);
        uint8_t* o = out.pixel(0, y);
        for (uint32_t x = 0; x < w; ++x, o += channels) {
            const uint8_t* s = source.pixel(uint32_t(uint64_t(x) * source.width / w), sy);
            for (uint32_t c = 0; c < channels; ++c) o[c] = s[c];
        }
    }
}
