// The texture viewer's picture without the window: layout, checkerboard, alpha and lighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/scale_steps.h"
#include "imaging/viewer_screen.h"
#include "model/folder.h"
#include "support/expected_screen.h"

namespace {

CImage* Solid(uint32_t w, uint32_t h, uint8_t channels, uint8_t value) {
    auto* image = new CImage(w, h, channels);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = value;
    return image;
}

// A texture of square faces with the given widths.
std::unique_ptr<CTexture> Texture(const std::vector<uint32_t>& widths, uint8_t channels = 3) {
    auto t = std::make_unique<CTexture>();
    t->name = "stone";
    for (uint32_t w : widths) t->appendFace(Solid(w, w, channels, 90));
    return t;
}

}  // namespace

TEST(ViewerScreen, LaysFacesOutInCellsOfAtMost128) {
    struct SCase {
        std::vector<uint32_t> widths;
        int face;
        uint32_t canvasW, canvasH;
        std::vector<uint32_t> shownWidths;  // of each record's scaled source
    };
    const std::vector<SCase> cases = {
        {{256, 256, 256, 256, 256, 256}, CScreen::AllFaces, 512, 384, {128, 128, 128, 128, 128, 128}},
        {{64, 128, 256}, CScreen::AllFaces, 384, 128, {128, 128, 128}},
        {{512}, CScreen::AllFaces, 512, 512, {512}},          // one face: unscaled
        {{16, 32}, CScreen::AllFaces, 64, 32, {32, 32}},      // cells as wide as the widest face
        {{64, 128, 256}, 2, 256, 256, {256}},                 // one face of several: unscaled
        {{8, 8, 8, 8, 8, 8}, CScreen::AllFaces, 32, 24, {8, 8, 8, 8, 8, 8}},
    };
    for (const SCase& c : cases) {
        auto t = Texture(c.widths);
        CScreen screen;
        ASSERT_TRUE(screen.showTexture(t.get(), c.face));
        EXPECT_EQ(screen.canvas.width, c.canvasW) << c.widths.size() << " faces";
        EXPECT_EQ(screen.canvas.height, c.canvasH) << c.widths.size() << " faces";
        ASSERT_EQ(screen.screens.size(), c.shownWidths.size());
        for (size_t i = 0; i < c.shownWidths.size(); ++i) {
            EXPECT_EQ(screen.screens[i]->source.width, c.shownWidths[i]);
            EXPECT_EQ(screen.screens[i]->output.width, c.shownWidths[i]);
            EXPECT_EQ(screen.screens[i]->output.channels, 3);
        }
    }
}

TEST(ViewerScreen, CubeMapIsACross) {
    auto t = Texture({256, 256, 256, 256, 256, 256});
    CScreen screen;
    ASSERT_TRUE(screen.showTexture(t.get(), CScreen::AllFaces));
    // View positions (rows from the top) of each cell's middle: face 3 top, 1 4 0 5 in the middle
    // row, face 2 at the bottom.
    const int middle[6][2] = {{320, 192}, {64, 192}, {192, 320}, {192, 64}, {192, 192}, {448, 192}};
    for (int f = 0; f < 6; ++f) EXPECT_EQ(screen.hitTest(middle[f][0], middle[f][1]), f + 1) << f;
    EXPECT_EQ(screen.hitTest(64, 64), 0);    // outside the cross
    EXPECT_EQ(screen.hitTest(128, 192), 0);  // on a border: the tests are strict
    // Face 3 (top row in view) is drawn in the canvas's top rows, that is from row 256 up.
    EXPECT_EQ(screen.screens[3]->drawX, 128);
    EXPECT_EQ(screen.screens[3]->drawY, 256);
    EXPECT_EQ(screen.screens[2]->drawY, 0);
}

TEST(ViewerScreen, CaptionsAndUnchangedRequests) {
    auto three = Texture({8, 8, 8});
    auto one = Texture({8});
    one->name = "one";
    CTexture none;
    CScreen screen;
    EXPECT_TRUE(screen.showTexture(three.get(), 2));
    EXPECT_EQ(screen.caption, "stone (2)");
    EXPECT_FALSE(screen.showTexture(three.get(), 2));  // the same again: nothing to do
    EXPECT_FALSE(screen.showTexture(&none, CScreen::AllFaces));
    EXPECT_EQ(screen.shownTexture, three.get());  // a texture without faces keeps the picture
    screen.invalidate();
    EXPECT_TRUE(screen.showTexture(three.get(), 2));
    EXPECT_TRUE(screen.showTexture(one.get(), 0));
    EXPECT_EQ(screen.caption, "one");
    EXPECT_TRUE(screen.showTexture(three.get(), CScreen::AllFaces));
    EXPECT_EQ(screen.caption, "stone");
    EXPECT_TRUE(screen.showTexture(three.get(), 3));  // beyond the faces: no records
    EXPECT_TRUE(screen.screens.empty());
}

TEST(ViewerScreen, CheckerboardAndAlpha) {
    EXPECT_EQ(CheckerValue(0, 0), 255);
    EXPECT_EQ(CheckerValue(16, 0), 191);
    EXPECT_EQ(CheckerValue(0, 16), 191);
    EXPECT_EQ(CheckerValue(16, 16), 255);
    EXPECT_EQ(CheckerValue(31, 32), 191);  // the pattern repeats every 32 pixels
    EXPECT_EQ(CheckerValue(33, 40), 255);
    // Red at alpha 128 over the checkerboard: (1 - a) * bg + a * red, truncated.
    CImage face(32, 32, 4);
    for (uint32_t i = 0; i < 32 * 32; ++i) {
        face.data[i * 4 + 0] = 200;
        face.data[i * 4 + 1] = 0;
        face.data[i * 4 + 2] = 10;
        face.data[i * 4 + 3] = 128;
    }
    CImage out(32, 32, 3);
    RenderFace(face, out, SFloat3{1000, 1000, 1000}, 0, 0);
    const float a = 128.0f / 255.0f;
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{20u, 3u}}) {
        const float bg = (x % 32 < 16) != (y % 32 < 16) ? 191.0f : 255.0f;
        EXPECT_EQ(out.pixel(x, y)[0], int((1 - a) * bg + a * 200.0f)) << x;
        EXPECT_EQ(out.pixel(x, y)[1], int((1 - a) * bg)) << x;
        EXPECT_EQ(out.pixel(x, y)[2], int((1 - a) * bg + a * 10.0f)) << x;
    }
}

TEST(ViewerScreen, NormalMapPixelIsLitByThePointLight) {
    // One normal-map face of 4 x 4; the pixel under test at (1, 2) holds (200, 100, 220).
    auto t = std::make_unique<CTexture>();
    t->name = "bump";
    CImage* image = Solid(4, 4, 3, 128);
    image->normalMap = true;
    image->pixel(1, 2)[0] = 200;
    image->pixel(1, 2)[1] = 100;
    image->pixel(1, 2)[2] = 220;
    t->appendFace(image);
    CScreen screen;
    screen.lightPos = SFloat3{40, 118, 500};
    ASSERT_TRUE(screen.showTexture(t.get(), CScreen::AllFaces));
    // By hand: N = ((200-128)/127, (100-128)/127, (220-128)/127); L = (40-1, 118-2, 500) made
    // unit length; grey = trunc(N.L * 255).
    const float nx = 72.0f / 127.0f, ny = -28.0f / 127.0f, nz = 92.0f / 127.0f;
    const float lx = 39.0f, ly = 116.0f, lz = 500.0f;
    const float len = std::sqrt(lx * lx + ly * ly + lz * lz);
    const float d = nx * lx / len + ny * ly / len + nz * lz / len;
    const int expected = int(d * 255.0f);
    ASSERT_GT(expected, 100);
    const uint8_t* p = screen.canvas.pixel(1, 2);
    EXPECT_EQ(p[0], expected);
    EXPECT_EQ(p[1], expected);
    EXPECT_EQ(p[2], expected);
}

TEST(ViewerScreen, LightingClampsToBlackAndWhite) {
    // Facing away from the light: black.
    EXPECT_EQ(LitValue(SFloat3{0, 0, -1}, SFloat3{0, 0, 500}, 0, 0), 0);
    // (255, 255, 255) decodes longer than 1; lit straight along it the dot exceeds 1: white.
    CImage n(1, 1, 3);
    n.data[0] = n.data[1] = n.data[2] = 255;
    EXPECT_EQ(LitValue(n.normalAt(0, 0), SFloat3{500, 500, 500}, 0, 0), 255);
    // A light at the pixel's own place, z 0: the direction has no length, the result no number.
    EXPECT_EQ(LitValue(SFloat3{0, 0, 1}, SFloat3{3, 4, 0}, 3, 4), 0);
}

TEST(ViewerScreen, LightMovesRenderOnlyNormalMaps) {
    auto t = std::make_unique<CTexture>();
    t->name = "two";
    CImage* flat = Solid(8, 8, 3, 128);
    flat->normalMap = true;
    flat->pixel(0, 0)[2] = 255;  // (0, 0, 1): faces straight up
    t->appendFace(flat);
    t->appendFace(Solid(8, 8, 3, 77));
    CScreen screen;
    ASSERT_TRUE(screen.showTexture(t.get(), CScreen::AllFaces));
    const uint8_t before = screen.canvas.pixel(0, 0)[0];
    screen.screens[1]->output.data[0] = 5;  // a mark: re-rendering the plain face would remove it
    screen.lightPos = SFloat3{0, 0, 500};
    screen.renderScreens(true);
    EXPECT_EQ(screen.screens[1]->output.data[0], 5);
    EXPECT_EQ(screen.canvas.pixel(8, 0)[0], 77);
    EXPECT_NE(screen.canvas.pixel(0, 0)[0], before);
    EXPECT_EQ(screen.canvas.pixel(0, 0)[0], 255);  // light straight above the up-facing normal
}

TEST(ViewerScreen, EveryFaceKindIsDrawnAsItLooks) {
    for (const testsupport::SFaceKindCase& c : testsupport::FaceKindCases()) {
        auto t = std::make_unique<CTexture>();
        t->name = "kinds";
        for (const testsupport::SFlatFace& f : c.faces) t->appendFace(testsupport::FlatImage(f));
        CScreen screen;
        screen.lightPos = SFloat3{40, 30, 200};
        ASSERT_TRUE(screen.showTexture(t.get(), CScreen::AllFaces)) << c.what;
        testsupport::SExpectedScreen want;
        testsupport::ExpectScreen(c.faces, 40, 30, 200, want);
        ASSERT_EQ(screen.canvas.width, want.picture.width) << c.what;
        ASSERT_EQ(screen.canvas.height, want.picture.height) << c.what;
        int wrong = 0;
        for (uint32_t y = 0; y < want.picture.height; ++y)
            for (uint32_t x = 0; x < want.picture.width; ++x)
                for (int j = 0; j < 3; ++j) {
                    const int got = screen.canvas.pixel(x, y)[j], expected = want.picture.pixel(x, y)[j];
                    const int slack = want.lit[size_t(y) * want.picture.width + x] ? 1 : 0;
                    if (std::abs(got - expected) > slack && ++wrong <= 3)
                        ADD_FAILURE() << c.what << ": (" << x << ", " << y << ") byte " << j << " is " << got
                                      << ", not " << expected;
                }
    }
}

TEST(ViewerScreen, FinerDetailsRenderCellsFromTheFacesOwnPixels) {
    struct SCase {
        const char* what;
        std::vector<uint32_t> widths;
        double zoom;
        int detail;  // what the records and the canvas allow
    };
    const std::vector<SCase> cases = {
        {"cube of 256, zoom 2", {256, 256, 256, 256, 256, 256}, 2.0, 2},
        {"cube of 256, zoom 3", {256, 256, 256, 256, 256, 256}, 3.0, 2},
        {"cube of 256, zoom 8: no finer than the faces", {256, 256, 256, 256, 256, 256}, 8.0, 2},
        {"cube of 1024, zoom 8: the canvas stays within its limit", {1024, 1024, 1024, 1024, 1024, 1024}, 8.0, 4},
        {"cube of 1024, zoom 1.5", {1024, 1024, 1024, 1024, 1024, 1024}, 1.5, 1},
        {"row of mixed widths", {64, 128, 256}, 4.0, 2},
        {"one face: shown unscaled anyway", {512}, 4.0, 1},
        {"small cells", {8, 8, 8}, 4.0, 1},
    };
    for (const SCase& c : cases) {
        auto t = Texture(c.widths);
        for (uint32_t j = 0; j < t->faceCount; ++j)  // every face different, every pixel too
            for (uint64_t i = 0; i < t->faces[j].image->byteSize(); ++i) t->faces[j].image->data[i] = uint8_t(i * 13 + j * 50);
        CScreen screen;
        ASSERT_TRUE(screen.showTexture(t.get(), CScreen::AllFaces));
        const uint32_t w = screen.pictureWidth(), h = screen.pictureHeight();
        screen.setDetail(c.zoom);
        EXPECT_EQ(screen.detail, c.detail) << c.what;
        EXPECT_EQ(screen.canvas.width, w * uint32_t(c.detail)) << c.what;
        EXPECT_EQ(screen.canvas.height, h * uint32_t(c.detail)) << c.what;
        EXPECT_LE(uint64_t(screen.canvas.width) * screen.canvas.height, std::max<uint64_t>(CScreen::MaxDetailPixels, uint64_t(w) * h));
        // Each cell holds its face brought to the finer cell by the same steps as the coarse
        // one: halved from the face itself (or, narrower, doubled).
        for (const auto& v : screen.screens) {
            if (!v->scaled) continue;  // a face alone is shown as it is
            CImage expected;
            expected.assign(*t->faces[v->slot].image);
            const uint32_t side = uint32_t(v->cell * c.detail);
            while (expected.width < side) doubleSize(expected);
            while (expected.width > side) halve(expected);
            const CImage& drawn = v->at(screen.detail);
            ASSERT_EQ(drawn.width, side) << c.what;
            EXPECT_EQ(0, std::memcmp(drawn.data, expected.data, expected.byteSize())) << c.what << " face " << int(v->slot);
            const uint8_t* corner = screen.canvas.pixel(uint32_t(v->drawX * c.detail), uint32_t(v->drawY * c.detail));
            EXPECT_EQ(0, std::memcmp(corner, expected.data, 3)) << c.what;
        }
        // Back to detail 1: the picture as first shown.
        const std::vector<uint8_t> first = [&] {
            CScreen fresh;
            fresh.showTexture(t.get(), CScreen::AllFaces);
            return std::vector<uint8_t>(fresh.canvas.data, fresh.canvas.data + fresh.canvas.byteSize());
        }();
        screen.setDetail(1.0);
        ASSERT_EQ(screen.canvas.byteSize(), first.size());
        EXPECT_EQ(0, std::memcmp(screen.canvas.data, first.data(), first.size())) << c.what;
    }
}

TEST(ViewerScreen, CheckerboardAndLightKeepTheirPlaceInThePictureAtEveryDetail) {
    // Faces of 512 in a row of three 128-pixel cells: details 1, 2 and 4. Face 0 is a normal
    // map facing straight up, face 1 fully transparent, face 2 plain.
    auto t = std::make_unique<CTexture>();
    t->name = "row";
    CImage* up = Solid(512, 512, 3, 128);
    for (uint32_t i = 0; i < 512 * 512; ++i) up->data[3 * i + 2] = 255;
    up->normalMap = true;
    t->appendFace(up);
    t->appendFace(Solid(512, 512, 4, 0));
    t->appendFace(Solid(512, 512, 3, 60));
    CScreen screen;
    screen.lightPos = SFloat3{40, 70, 500};
    ASSERT_TRUE(screen.showTexture(t.get(), CScreen::AllFaces));
    for (double zoom : {1.0, 2.0, 4.0}) {
        screen.setDetail(zoom);
        const uint32_t d = uint32_t(screen.detail);
        ASSERT_EQ(d, uint32_t(zoom));
        // Straight under the light the up-facing normal is lit white; elsewhere less.
        EXPECT_EQ(screen.canvas.pixel(40 * d, 70 * d)[0], 255) << zoom;
        EXPECT_LT(screen.canvas.pixel(120 * d, 5 * d)[0], 255) << zoom;
        // The light stands over the same picture point at the same height: in canvas pixels its
        // place and height grow with the detail.
        const SFloat3 n{0, 0, 1};
        const float k = float(d);
        EXPECT_EQ(screen.canvas.pixel(100 * d, 20 * d)[0], LitValue(n, SFloat3{40 * k, 70 * k, 500 * k}, 100 * k, 20 * k))
            << zoom;
        // Squares of 16 picture pixels behind the transparent face, whatever the detail.
        for (const auto& [x, y] : {std::pair{128u, 0u}, std::pair{150u, 3u}, std::pair{140u, 17u}, std::pair{170u, 40u}})
            for (uint32_t fx = 0; fx < d; ++fx)
                EXPECT_EQ(screen.canvas.pixel(x * d + fx, y * d + fx)[0], CheckerValue(x - 128, y)) << zoom << " at " << x << ", " << y;
    }
}
