// The viewer's face rendering against the plain per-pixel formulas it must reproduce byte for
// byte: LitValue on every normal and position (the rows are estimated four pixels at a time, the
// close ones worked out exactly, and large faces split into bands on several threads), alpha over
// the checkerboard, and plain copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "fixtures.h"
#include "imaging/face_render.h"

using namespace imgproc_test;

namespace {

// A normal map in which every byte value turns up in every channel, including 0, 128 and 255.
std::unique_ptr<CImage> AllNormals(uint32_t w, uint32_t h) {
    auto image = std::make_unique<CImage>(w, h, 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = image->pixel(x, y);
            p[0] = uint8_t(x);
            p[1] = uint8_t(y * 3 + x / 256);
            p[2] = uint8_t(255 - (x * 7 + y) % 256);
        }
    image->normalMap = true;
    return image;
}

struct SLightCase {
    const char* what;
    SFloat3 light;
    int drawX, drawY;
};

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

const std::vector<SLightCase> LightCases = {
    {"start", {1000, 1000, 1000}, 0, 0},
    {"moved by the mouse", {40, 118, 500}, 0, 0},
    {"in a cube's cell", {300, 200, 500}, 128, 256},
    {"low over the face", {13, 7, 0.5f}, 0, 0},
    {"on a pixel, no height", {5, 3, 0}, 0, 0},  // that pixel has no direction: black
    {"under the face", {100, 100, -400}, 0, 0},
    {"fractional", {17.25f, 3.75f, 12.5f}, 64, 0},
    {"far away", {1e19f, -1e19f, 1e19f}, 0, 0},  // squares overflow: every length is infinite
    {"tiny height", {2, 2, 1e-30f}, 0, 0},
    {"no number", {NaN, 10, 500}, 0, 0},
    {"infinite", {Inf, 10, 500}, 0, 0},
    {"detail 4 of a cell", {160, 472, 2000}, 512, 0},
};

}  // namespace

TEST(FaceRender, LightingMatchesLitValueOnEveryPixel) {
    // The table, and lights scattered over and around the face at the heights the viewer uses
    // and lower, so that many pixels come out close to a step between two greys.
    std::vector<SLightCase> cases = LightCases;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> place(-200.0f, 500.0f), height(0.0f, 600.0f);
    for (int i = 0; i < 24; ++i)
        cases.push_back({"scattered", {std::floor(place(rng)), std::floor(place(rng)), i % 3 ? 500.0f : height(rng)}, i % 2 * 128, 0});
    // 259 wide: the rows end with pixels that are not a multiple of four. 300 x 300 is over the
    // size split into bands on several threads.
    for (const auto& [w, h] : {std::pair{259u, 9u}, std::pair{300u, 300u}, std::pair{1u, 3u}}) {
        auto face = AllNormals(w, h);
        CImage out(w, h, 3);
        for (const SLightCase& c : cases) {
            RenderFace(*face, out, c.light, c.drawX, c.drawY);
            int wrong = 0;
            for (uint32_t y = 0; y < h && wrong < 5; ++y)
                for (uint32_t x = 0; x < w && wrong < 5; ++x) {
                    const uint8_t want =
                        LitValue(face->normalAt(x, y), c.light, float(x) + float(c.drawX), float(y) + float(c.drawY));
                    const uint8_t* o = out.pixel(x, y);
                    if (o[0] != want || o[1] != want || o[2] != want) {
                        ++wrong;
                        ADD_FAILURE() << c.what << ", " << w << " x " << h << " at (" << x << ", " << y
                                      << "): " << int(o[0]) << " instead of " << int(want);
                    }
                }
        }
    }
}

TEST(FaceRender, LitValueEdges) {
    struct SCase {
        SFloat3 normal, light;
        float px, py;
        uint8_t grey;
    };
    const float Long = 127.0f / 127.0f;  // byte 255 decodes to exactly 1
    const std::vector<SCase> cases = {
        {{0, 0, -1}, {0, 0, 500}, 0, 0, 0},                   // facing away
        {{Long, Long, Long}, {500, 500, 500}, 0, 0, 255},     // longer than 1: clamped to white
        {{0, 0, 1}, {3, 4, 0}, 3, 4, 0},                      // light on the pixel: no direction
        {{0, 0, 1}, {0, 0, 500}, 0, 0, 255},                  // straight above
        {{1, 0, 0}, {NaN, 0, 1}, 0, 0, 0},                    // no number
        {{0.6f, 0, 0.8f}, {3, 0, 4}, 0, 0, 255},              // along the normal: 1 * 255
        {{0, 0, 1}, {1, 0, 1}, 0, 0, uint8_t(int(255.0f / std::sqrt(2.0f)))},
    };
    for (const SCase& c : cases) EXPECT_EQ(LitValue(c.normal, c.light, c.px, c.py), c.grey);
}

TEST(FaceRender, NormalMapsOfFewerChannelsReadMissingComponentsAsZero) {
    // One channel (x) and two (x, y): the rest count as byte 128, a component of 0, so no read
    // goes past the pixel (or past the buffer at the last one).
    const SFloat3 light{2, 1, 5};
    for (uint8_t channels : {uint8_t(1), uint8_t(2)}) {
        auto face = Random(5, 3, channels, 7);
        face->normalMap = true;
        CImage out(5, 3, 3);
        RenderFace(*face, out, light, 0, 0);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x) {
                const uint8_t* p = face->pixel(x, y);
                const SFloat3 n{(float(p[0]) - 128.0f) / 127.0f,
                                channels > 1 ? (float(p[1]) - 128.0f) / 127.0f : 0.0f, 0.0f};
                EXPECT_EQ(out.pixel(x, y)[0], LitValue(n, light, float(x), float(y))) << int(channels);
            }
    }
}

TEST(FaceRender, AlphaOverTheCheckerboardAndPlainCopies) {
    struct SCase {
        uint8_t channels;
        bool normal;
        uint32_t side, checkerScale;
    };
    // 4 channels: alpha (a normal-map flag does not change that); 2: grey with alpha; 1: grey;
    // 3: copied. 320 is over the size rendered on several threads.
    const std::vector<SCase> cases = {{4, false, 40, 1}, {4, true, 40, 1}, {4, false, 320, 1},
                                      {4, false, 70, 4}, {1, false, 40, 1}, {3, false, 40, 1},
                                      {2, false, 33, 1}, {2, false, 320, 2}};
    for (const SCase& c : cases) {
        auto face = Random(c.side, c.side, c.channels, c.side + c.channels);
        face->normalMap = c.normal;
        CImage out(c.side, c.side, 3);
        RenderFace(*face, out, SFloat3{1000, 1000, 1000}, 0, 0, c.checkerScale);
        int wrong = 0;
        for (uint32_t y = 0; y < c.side; ++y)
            for (uint32_t x = 0; x < c.side; ++x)
                for (uint32_t j = 0; j < 3; ++j) {
                    const uint8_t* s = face->pixel(x, y);
                    uint8_t want = s[j < c.channels ? j : 0];
                    if (c.channels == 2 || c.channels >= 4) {
                        const float colour = c.channels == 2 ? s[0] : s[j];
                        const float a = float(c.channels == 2 ? s[1] : s[3]) / 255.0f;
                        const uint32_t bx = x / c.checkerScale, by = y / c.checkerScale;
                        const float bg = (bx % 32 < 16) != (by % 32 < 16) ? 191.0f : 255.0f;
                        want = uint8_t(int((1.0f - a) * bg + a * colour));
                    }
                    if (out.pixel(x, y)[j] != want && ++wrong <= 3)
                        ADD_FAILURE() << int(c.channels) << " channels, " << c.side << " at (" << x << ", " << y
                                      << ") byte " << j;
                }
    }
}
