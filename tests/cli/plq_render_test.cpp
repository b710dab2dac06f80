// plq render on archives of flat-coloured faces. The expected pictures are worked out by hand:
// where each face lies (side by side in cells, the cube cross), the checkerboard rule (16-pixel
// squares, 255 where x and y fall on the same side of 16 modulo 32, else 191) and the lighting of
// a flat normal map (255 times the cosine between the normal straight up and the direction to
// the light).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "cli/plq.h"
#include "document/document.h"
#include "pictures/png_reader.h"
#include "support/expected_screen.h"
#include "support/flat_archive.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

using Rgb = std::array<uint8_t, 3>;

struct SRun {
    int status;
    std::string out, err;
};

const Rgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255};

class PlqRenderTest : public ::testing::Test {
protected:
    

    void build(const FlatTextures& textures) { ASSERT_TRUE(WriteFlatArchive(archive, textures)); }
    // Renders and reads the picture back; flips it so that (x, y) counts from the top left, as
    // the picture is seen.
    bool render(CImage& picture, const std::vector<std::string>& args) {
        std::vector<std::string> all = {"render", archive};
        all.insert(all.end(), args.begin(), args.end());
        std::ostringstream out, err;
        last = {RunPlq(all, out, err), out.str(), err.str()};
        if (last.status > 1 || !ReadPng(outFile, picture)) return false;
        picture.flipVertical();
        return true;
    }

    TempDir dir;
    std::string archive = dir.file("r.plq");
    std::string outFile = dir.file("r.png");
    SRun last;
};

Rgb At(const CImage& picture, uint32_t x, uint32_t y) {
    const uint8_t* p = picture.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// Every pixel of the w x h block at (x0, y0) (seen from the top left) has `colour`.
void ExpectBlock(const CImage& picture, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, const Rgb& colour) {
    for (uint32_t y = y0; y < y0 + h; ++y)
        for (uint32_t x = x0; x < x0 + w; ++x)
            if (At(picture, x, y) != colour) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(At(picture, x, y)[0]) << ","
                              << int(At(picture, x, y)[1]) << "," << int(At(picture, x, y)[2]);
                return;
            }
}

TEST_F(PlqRenderTest, FacesStandSideBySideAndOneFaceAlone) {
    build({{"walls/t", {{64, 64, 3, {255, 0, 0, 255}}, {64, 64, 3, {0, 255, 0, 255}, CompressionMode::BZ2},
                        {64, 64, 3, {0, 0, 255, 255}, CompressionMode::Sector}}}});
    CImage picture;
    ASSERT_TRUE(render(picture, {"walls/t", outFile})) << last.err;
    EXPECT_EQ(last.status, 0);
    ASSERT_EQ(picture.width, 192u);
    ASSERT_EQ(picture.height, 64u);
    ExpectBlock(picture, 0, 0, 64, 64, Red);
    ExpectBlock(picture, 64, 0, 64, 64, Green);
    ExpectBlock(picture, 128, 0, 64, 64, Blue);

    ASSERT_TRUE(render(picture, {"walls/t:1", outFile})) << last.err;
    ASSERT_EQ(picture.width, 64u);
    ASSERT_EQ(picture.height, 64u);
    ExpectBlock(picture, 0, 0, 64, 64, Green);

    // --zoom 2: every pixel a 2 x 2 block.
    ASSERT_TRUE(render(picture, {"walls/t", outFile, "--zoom", "2"})) << last.err;
    ASSERT_EQ(picture.width, 384u);
    ASSERT_EQ(picture.height, 128u);
    ExpectBlock(picture, 0, 0, 128, 128, Red);
    ExpectBlock(picture, 128, 0, 128, 128, Green);
}

TEST_F(PlqRenderTest, SixFacesMakeTheCubeCross) {
    // Seen from the top left, in 32-pixel cells of a 4 x 3 grid:
    //   .  3  .  .
    //   1  4  0  5
    //   .  2  .  .
    const std::array<Rgb, 6> colours = {Rgb{200, 0, 0}, Rgb{0, 200, 0}, Rgb{0, 0, 200},
                                        Rgb{200, 200, 0}, Rgb{0, 200, 200}, Rgb{200, 0, 200}};
    std::vector<SFlatFace> faces;
    for (const Rgb& c : colours) faces.push_back({32, 32, 3, {c[0], c[1], c[2], 255}});
    build({{"sky", faces}});
    CImage picture;
    ASSERT_TRUE(render(picture, {"sky", outFile})) << last.err;
    ASSERT_EQ(picture.width, 128u);
    ASSERT_EQ(picture.height, 96u);
    struct SCell {
        uint32_t column, row;
        int face;
    };
    for (const SCell& cell : {SCell{1, 0, 3}, SCell{0, 1, 1}, SCell{1, 1, 4}, SCell{2, 1, 0}, SCell{3, 1, 5},
                              SCell{1, 2, 2}})
        ExpectBlock(picture, cell.column * 32, cell.row * 32, 32, 32, colours[size_t(cell.face)]);
    // The corners of the cross are checkerboard. Seen from the top, row y is canvas row 95 - y.
    EXPECT_EQ(At(picture, 0, 0), Rgb({191, 191, 191}));    // canvas (0, 95): 95 mod 32 = 31
    EXPECT_EQ(At(picture, 0, 95), Rgb({255, 255, 255}));   // canvas (0, 0)
    EXPECT_EQ(At(picture, 16, 95), Rgb({191, 191, 191}));  // canvas (16, 0)
}

TEST_F(PlqRenderTest, TransparentFacesShowTheCheckerboard) {
    build({{"glass", {{64, 64, 4, {255, 0, 0, 0}}}}});
    CImage picture;
    ASSERT_TRUE(render(picture, {"glass", outFile})) << last.err;
    ASSERT_EQ(picture.height, 64u);
    // Canvas (x, y) from the bottom is picture row 63 - y from the top.
    for (uint32_t y = 0; y < 64; y += 5)
        for (uint32_t x = 0; x < 64; x += 5) {
            const uint8_t v = ((x % 32 < 16) == (y % 32 < 16)) ? 255 : 191;
            ASSERT_EQ(At(picture, x, 63 - y), Rgb({v, v, v})) << x << "," << y;
        }
}

TEST_F(PlqRenderTest, NormalMapsAreLitFromTheLight) {
    // A flat normal map: every normal points straight out of the face, (0, 0, 1).
    build({{"bump", {{64, 64, 3, {128, 128, 255, 255}, CompressionMode::None, true}}}});
    // Grey 255 * cos(angle between (0, 0, 1) and the direction to the light).
    auto lit = [](double dx, double dy, double dz) { return 255.0 * dz / std::sqrt(dx * dx + dy * dy + dz * dz); };
    CImage picture;
    // --light 20,10 as the viewer's mouse gives it: 20 from the left, and the light's canvas row
    // (counted from the bottom) is the picture's height less 10, 54; it stands 500 above the face.
    // Picture row y (from the top) is canvas row 63 - y.
    ASSERT_TRUE(render(picture, {"bump", outFile, "--light", "20,10"})) << last.err;
    ASSERT_EQ(picture.width, 64u);
    for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{20, 9}, {0, 0}, {63, 63}, {40, 50}}) {
        const Rgb p = At(picture, x, y);
        EXPECT_NEAR(p[0], lit(double(x) - 20, double(63 - y) - 54, 500), 1.0) << x << "," << y;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
    }
    EXPECT_EQ(At(picture, 20, 9)[0], 255);  // right under the light
    // Without --light, the viewer's light stands at (1000, 1000, 1000) over the canvas, whose row 0
    // is the bottom one: picture row y is canvas row 63 - y.
    ASSERT_TRUE(render(picture, {"bump", outFile})) << last.err;
    for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {63, 0}, {0, 63}, {30, 30}})
        EXPECT_NEAR(At(picture, x, y)[0], lit(1000.0 - x, 1000.0 - (63 - y), 1000), 1.0) << x << "," << y;
}

TEST_F(PlqRenderTest, EveryFaceKindIsDrawnAsItLooks) {
    for (const SFaceKindCase& c : FaceKindCases()) {
        build({{"kinds", c.faces}});
        CImage picture;
        // --light 40,10 is 40 from the left and 10 below the picture's top; 500 above the face.
        ASSERT_TRUE(render(picture, {"kinds", outFile, "--light", "40,10"})) << c.what << ": " << last.err;
        SExpectedScreen want;
        ExpectScreen(c.faces, 40, float(picture.height) - 10, 500, want);
        ASSERT_EQ(picture.width, want.picture.width) << c.what;
        ASSERT_EQ(picture.height, want.picture.height) << c.what;
        int wrong = 0;
        for (uint32_t y = 0; y < picture.height; ++y)
            for (uint32_t x = 0; x < picture.width; ++x) {
                // The picture was turned to count rows from the top; the expected one counts from the bottom.
                const uint8_t* got = picture.pixel(x, picture.height - 1 - y);
                const uint8_t* expected = want.picture.pixel(x, y);
                const int slack = want.lit[size_t(y) * picture.width + x] ? 1 : 0;
                for (int j = 0; j < 3; ++j)
                    if (std::abs(int(got[j]) - int(expected[j])) > slack && ++wrong <= 3)
                        ADD_FAILURE() << c.what << ": (" << x << ", " << y << ") byte " << j << " is " << int(got[j])
                                      << ", not " << int(expected[j]);
            }
    }
}

TEST_F(PlqRenderTest, LostFacesAreNamedAndTheRestShown) {
    build({{"t", {{64, 64, 3, {255, 0, 0, 255}}, {64, 64, 3, {0, 255, 0, 255}}, {64, 64, 3, {0, 0, 255, 255}}}}});
    // Break the second face's record: three FACE chunks of 8 + 12 296 bytes follow the "ID  " chunk.
    Bytes file = ReadBytes(archive);
    const std::string marker = "FACE";
    auto at = std::search(file.begin(), file.end(), marker.begin(), marker.end());
    ASSERT_NE(at, file.end());
    at = std::search(at + 4, file.end(), marker.begin(), marker.end());
    ASSERT_NE(at, file.end());
    file[size_t(at - file.begin()) + 8 + 500] ^= 0x33;
    WriteBytes(archive, file);
    CImage picture;
    ASSERT_TRUE(render(picture, {"t", outFile})) << last.err;
    EXPECT_EQ(last.status, 1);
    EXPECT_NE(last.err.find("t: face 1"), std::string::npos) << last.err;
    ASSERT_EQ(picture.width, 128u);
    ExpectBlock(picture, 0, 0, 64, 64, Red);
    ExpectBlock(picture, 64, 0, 64, 64, Blue);
}

TEST_F(PlqRenderTest, RefusesWhatCannotBeShown) {
    build({{"t", {{64, 64, 3, {1, 2, 3, 255}}}}});
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"nothing", outFile},
                                               {"t:1", outFile},
                                               {"t", outFile, "--light", "3;4"},
                                               {"t", outFile, "--light", "3,x"},
                                               {"t", outFile, "--zoom", "0"},
                                               {"t", outFile, "--zoom", "17"},
                                               {"t", dir.file("no/such/dir/r.png")}}) {
        std::vector<std::string> all = {"render", archive};
        all.insert(all.end(), args.begin(), args.end());
        std::ostringstream out, err;
        EXPECT_EQ(RunPlq(all, out, err), 2) << args[0] << " " << args.back();
        EXPECT_FALSE(std::filesystem::exists(outFile)) << args[0] << " " << args.back();
        EXPECT_NE(err.str().find("plq: "), std::string::npos);
    }
}

}  // namespace
