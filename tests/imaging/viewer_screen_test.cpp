// The texture viewer's picture without the window: layout, checkerboard, alpha and lighting.
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/viewer_screen.h"
#include "model/folder.h"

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

TEST(ViewerScreen, TallNarrowFacesAreNotBlownUp) {
    auto t = std::make_unique<CTexture>();
    t->name = "thin";
    t->appendFace(Solid(1, 256, 3, 9));
    t->appendFace(Solid(128, 128, 3, 9));
    CScreen screen;
    ASSERT_TRUE(screen.showTexture(t.get(), CScreen::AllFaces));
    EXPECT_EQ(screen.canvas.width, 256u);
    EXPECT_EQ(screen.screens[0]->source.byteSize(), 0u);  // would be 128 x 32768: not drawn
    EXPECT_EQ(screen.screens[1]->source.width, 128u);
}
