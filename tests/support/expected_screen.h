#pragma once
// The picture the viewer should show for a texture of flat faces, worked out from the rules a
// user sees rather than from the drawing code:
// - one face alone is shown unscaled;
// - several stand side by side in square cells whose side is the largest face's longer side (at
//   most 128), each scaled by powers of two until its longer side fills the cell (a side of one
//   pixel stays one), standing in the cell's lower left corner; six make the cube cross;
// - the checkerboard (16-pixel squares, 255 where x and y fall on the same side of 16 modulo 32,
//   else 191) lies behind, and alpha lays a face over it: four channels, and grey with alpha in
//   two channels that are no normal map;
// - normal maps of up to three channels are grey, 255 times the cosine between the normal and
//   the direction from the pixel to the light (a missing z is 0).
// Rows count from the bottom, as the viewer's canvas does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/image.h"
#include "support/flat_face.h"

namespace testsupport {

struct SExpectedScreen {
    CImage picture;          // 3 bytes per pixel
    std::vector<bool> lit;   // pixels of lit normal maps, whose rounding may differ by one
};

inline uint8_t ExpectedChecker(uint32_t x, uint32_t y) { return (x % 32 < 16) == (y % 32 < 16) ? 255 : 191; }

inline void ExpectScreen(const std::vector<SFlatFace>& faces, float lightX, float lightY, float lightZ,
                         SExpectedScreen& out) {
    const size_t n = faces.size();
    uint32_t longest = 0;
    for (const SFlatFace& f : faces) longest = std::max({longest, f.width, f.height});
    const uint32_t cell = std::min<uint32_t>(longest, 128);
    // Where each face stands (lower left corner) and at which size.
    struct SPlace {
        uint32_t x, y, w, h;
    };
    std::vector<SPlace> places;
    uint32_t canvasW = 0, canvasH = 0;
    if (n == 1) {
        places.push_back({0, 0, faces[0].width, faces[0].height});
        canvasW = faces[0].width;
        canvasH = faces[0].height;
    } else {
        // The cross, by face: +X right of the middle, -X left, +Y below... as (column, row from
        // the bottom): 0 (2,1), 1 (0,1), 2 (1,0), 3 (1,2), 4 (1,1), 5 (3,1).
        const uint32_t cross[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
        for (size_t i = 0; i < n; ++i) {
            const SFlatFace& f = faces[i];
            const uint32_t side = std::max(f.width, f.height);
            const uint32_t w = std::max<uint32_t>(1, uint32_t(uint64_t(f.width) * cell / side));
            const uint32_t h = std::max<uint32_t>(1, uint32_t(uint64_t(f.height) * cell / side));
            if (n == 6)
                places.push_back({cross[i][0] * cell, cross[i][1] * cell, w, h});
            else
                places.push_back({uint32_t(i) * cell, 0, w, h});
        }
        canvasW = n == 6 ? 4 * cell : uint32_t(n) * cell;
        canvasH = n == 6 ? 3 * cell : cell;
    }
    out.picture.allocate(canvasW, canvasH, 3);
    out.lit.assign(size_t(canvasW) * canvasH, false);
    for (uint32_t y = 0; y < canvasH; ++y)
        for (uint32_t x = 0; x < canvasW; ++x) {
            uint8_t* p = out.picture.pixel(x, y);
            p[0] = p[1] = p[2] = ExpectedChecker(x, y);
        }
    for (size_t i = 0; i < n; ++i) {
        const SFlatFace& f = faces[i];
        const SPlace& at = places[i];
        const auto& c = f.colour;
        for (uint32_t y = at.y; y < at.y + at.h; ++y)
            for (uint32_t x = at.x; x < at.x + at.w; ++x) {
                uint8_t* p = out.picture.pixel(x, y);
                if (f.normal && f.channels < 4) {
                    const double nx = (c[0] - 128.0) / 127.0, ny = (c[1] - 128.0) / 127.0;
                    const double nz = f.channels > 2 ? (c[2] - 128.0) / 127.0 : 0.0;
                    const double lx = lightX - double(x), ly = lightY - double(y), lz = lightZ;
                    const double d = (nx * lx + ny * ly + nz * lz) / std::sqrt(lx * lx + ly * ly + lz * lz);
                    p[0] = p[1] = p[2] = uint8_t(std::clamp(d, 0.0, 1.0) * 255.0);
                    out.lit[size_t(y) * canvasW + x] = true;
                    continue;
                }
                const bool greyAlpha = f.channels == 2;
                uint8_t rgb[3];
                for (int j = 0; j < 3; ++j) rgb[j] = f.channels <= 2 ? c[0] : c[size_t(j)];
                const bool alpha = f.channels == 4 || greyAlpha;
                const float a = alpha ? float(greyAlpha ? c[1] : c[3]) / 255.0f : 1.0f;
                for (int j = 0; j < 3; ++j)
                    p[j] = alpha ? uint8_t((1.0f - a) * float(p[j]) + a * float(rgb[j])) : rgb[j];
            }
    }
}

// A table of face kinds: one to four channels, normal map or not, square and not, one face,
// several, six. Each case names what it shows.
struct SFaceKindCase {
    const char* what;
    std::vector<SFlatFace> faces;
};

inline std::vector<SFaceKindCase> FaceKindCases() {
    const SFlatFace grey{64, 64, 1, {90, 0, 0, 0}};
    const SFlatFace greyAlpha{64, 64, 2, {40, 128, 0, 0}};
    const SFlatFace colour{64, 64, 3, {200, 30, 90, 0}};
    const SFlatFace rgba{64, 64, 4, {10, 220, 60, 100}};
    const SFlatFace normal{64, 64, 3, {128, 128, 255, 0}, CompressionMode::None, true};
    const SFlatFace tilted{64, 64, 3, {200, 100, 220, 0}, CompressionMode::None, true};
    const SFlatFace normal2{64, 64, 2, {180, 90, 0, 0}, CompressionMode::None, true};
    const SFlatFace normal4{64, 64, 4, {128, 128, 255, 77}, CompressionMode::None, true};
    auto sized = [](SFlatFace f, uint32_t w, uint32_t h) {
        f.width = w;
        f.height = h;
        return f;
    };
    return {
        {"one grey face", {grey}},
        {"one grey + alpha face, wider than tall", {sized(greyAlpha, 64, 32)}},
        {"one colour face, taller than wide", {sized(colour, 32, 64)}},
        {"one face with alpha", {rgba}},
        {"one tilted normal map", {tilted}},
        {"one two-channel normal map", {normal2}},
        {"one four-channel normal map: alpha, not light", {normal4}},
        {"two tall faces, as Emulate Blend leaves them", {sized(colour, 128, 256), sized(grey, 128, 256)}},
        {"three kinds and shapes", {greyAlpha, sized(rgba, 64, 32), sized(normal, 32, 64)}},
        {"a line of one pixel beside a square", {sized(colour, 1, 256), sized(greyAlpha, 128, 128)}},
        {"small faces grow to the cell", {sized(grey, 16, 32), sized(colour, 32, 32)}},
        {"six square faces of every kind", {grey, greyAlpha, colour, rgba, normal, normal2}},
        {"six faces, two not square", {sized(colour, 64, 32), greyAlpha, grey, sized(rgba, 32, 64), normal, colour}},
    };
}

}  // namespace testsupport
