#include <gtest/gtest.h>

#include <cmath>

#include "model/texture.h"
#include "fixtures.h"
#include "imaging/height_field.h"
#include "imaging/normal_map.h"

using namespace imgproc_test;

namespace {

SNormalMapParameters Params(uint8_t mode, float scale, std::initializer_list<int> included, bool normalMode = true) {
    SNormalMapParameters p;
    p.resolveMode = mode;
    p.heightScale = scale;
    p.normalMode = normalMode;
    std::fill(std::begin(p.include), std::end(p.include), false);
    for (int c : included) p.include[c] = true;
    return p;
}

// A texture whose faces are the given images (owned by the texture).
std::unique_ptr<CTexture> TextureOf(std::vector<std::unique_ptr<CImage>> images) {
    auto t = std::make_unique<CTexture>();
    for (auto& img : images) t->appendFace(img.release());
    return t;
}

TEST(HeightAt, ResolveModes) {
    auto img = MakeImage(1, 1, 3, {255, 0, 51});
    struct Case {
        uint8_t mode;
        std::initializer_list<int> included;
        float expected;
    };
    const Case cases[] = {
        {ResolveRadial, {0, 1}, std::sqrt(0.5f)},
        {ResolveMultiply, {0, 1}, 0.0f},
        {ResolveHighest, {0, 1}, 1.0f},
        {ResolveHighest, {1, 2}, 0.2f},
        {ResolveMultiply, {0, 2}, 0.2f},
        {ResolveRadial, {2}, 0.2f},
        {ResolveRadial, {}, 0.0f},          // no channel: 0 / 0 taken as 0
        {ResolveRadial, {3, 4}, 0.0f},      // included channels the image lacks
        {ResolveMultiply, {}, 1.0f},
    };
    for (const Case& c : cases) {
        const SNormalMapParameters p = Params(c.mode, 1.0f, c.included);
        EXPECT_NEAR(heightAt(*img, 0, 0, p), c.expected, 1e-6f) << int(c.mode);
    }
    // The scale multiplies; only height-map mode caps at 64.
    EXPECT_NEAR(heightAt(*img, 0, 0, Params(ResolveHighest, 100.0f, {0})), 100.0f, 1e-4f);
    EXPECT_EQ(heightAt(*img, 0, 0, Params(ResolveHighest, 100.0f, {0}, false)), 64.0f);
}

TEST(HeightAt, UsesProgramWideParametersByDefault) {
    auto img = MakeImage(1, 1, 1, {255});
    CTexture t;
    normalMapParameters.heightScale = 7.0f;
    normalMapParameters.editTexture = &t;
    normalMapOutput.count = 3;
    EXPECT_NEAR(heightAt(*img, 0, 0), 7.0f, 1e-5f);
    ResetNormalMapState();
    EXPECT_EQ(normalMapParameters.editTexture, nullptr);
    EXPECT_EQ(normalMapOutput.count, 0);
    EXPECT_NEAR(heightAt(*img, 0, 0), 20.0f, 1e-5f);  // the editor's opening scale
}

TEST(GenerateFace, FlatFaceIsStraightUp) {
    auto img = Uniform(8, 4, {90, 10, 200});
    SFace face{img.get(), nullptr, 0};
    SOutput out;
    generateFace(face, 0, false, Params(ResolveRadial, 20.0f, {0, 1, 2}), out);
    ASSERT_EQ(out.count, 1);
    const CImage& r = out.images[0];
    ASSERT_EQ(r.channels, 3);
    EXPECT_FALSE(r.normalMap);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(PixelOf(r, x, y), (std::vector<uint8_t>{128, 128, 255}));
}

TEST(GenerateFace, RampGivesTheSameSlopeEverywhere) {
    // Red rises by one per pixel in x; borders without a neighbour use one-sided differences.
    auto img = std::make_unique<CImage>(16, 4, 3);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const uint8_t px[3] = {uint8_t(100 + x), uint8_t(7 * y), 255};
            img->setPixel(x, y, px);
        }
    const SNormalMapParameters p = Params(ResolveHighest, 20.0f, {0});
    EXPECT_NEAR(gradientAt(*img, 0, 0, 5, 1, false, p), 20.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(gradientAt(*img, 0, 0, 0, 1, false, p), 20.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(gradientAt(*img, 0, 0, 15, 1, false, p), 20.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(gradientAt(*img, 0, 1, 3, 3, false, p), 0.0f, 1e-7f);
    SFace face{img.get(), nullptr, 0};
    SOutput out;
    generateFace(face, 0, false, p, out);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(PixelOf(out.images[0], x, y), (std::vector<uint8_t>{118, 128, 254}));
}

TEST(GenerateFace, HeightMapBytes) {
    struct Case {
        float scale;
        uint8_t expected;
    };
    // White, "highest": trunc(scale * 255 / 64), capped at 64 -> 255; a negative scale gives 0.
    const Case cases[] = {{20.0f, 79}, {64.0f, 255}, {100.0f, 255}, {1000.0f, 255}, {0.0f, 0}, {-5.0f, 0}};
    auto img = Uniform(2, 2, {255, 255, 255});
    SFace face{img.get(), nullptr, 0};
    for (const Case& c : cases) {
        SOutput out;
        generateFace(face, 0, false, Params(ResolveHighest, c.scale, {0, 1, 2}, false), out);
        ASSERT_EQ(out.count, 1);
        ASSERT_EQ(out.images[0].channels, 1);
        EXPECT_EQ(Bytes(out.images[0]), std::vector<uint8_t>(4, c.expected)) << c.scale;
    }
}

TEST(GenerateFace, NormalMapFacesYieldNothing) {
    auto img = Uniform(2, 2, {128, 128, 255});
    img->normalMap = true;
    SFace face{img.get(), nullptr, 0};
    SOutput out;
    generateFace(face, 0, false, SNormalMapParameters{}, out);
    EXPECT_EQ(out.count, 0);
}

TEST(GradientAt, SinglePixelWithoutNeighbourIsFlat) {
    auto img = MakeImage(1, 3, 1, {0, 100, 255});
    const SNormalMapParameters p = Params(ResolveHighest, 1.0f, {0});
    EXPECT_EQ(gradientAt(*img, 0, 0, 0, 1, false, p), 0.0f);
    EXPECT_NEAR(gradientAt(*img, 0, 1, 0, 1, false, p), 127.5f / 255.0f, 1e-6f);
}

// Six 8 x 8 faces. Face 4 is flat at height 200; every other face g has red 10 * g + x + 8 * y
// wherever it is read, so the pixel a slope borrows can be told from its value.
std::unique_ptr<CTexture> Cube(uint32_t side, uint32_t neighbourSide) {
    std::vector<std::unique_ptr<CImage>> faces;
    for (uint32_t g = 0; g < 6; ++g) {
        const uint32_t s = g == 4 ? side : neighbourSide;
        auto img = std::make_unique<CImage>(s, s, 1);
        for (uint32_t y = 0; y < s; ++y)
            for (uint32_t x = 0; x < s; ++x) img->setChannel(x, y, 0, g == 4 ? 200 : uint8_t(10 * g + x + 8 * y));
        faces.push_back(std::move(img));
    }
    return TextureOf(std::move(faces));
}

// Height = red byte exactly: "highest" over red, scale 255.
SNormalMapParameters CubeParams(CTexture* t) {
    SNormalMapParameters p = Params(ResolveHighest, 255.0f, {0});
    p.editTexture = t;
    return p;
}

float Red(const CTexture& t, uint32_t face, uint32_t x, uint32_t y) { return *t.faces[face].image->pixel(x, y); }

TEST(CubeSeams, FaceFourBorrowsFromItsFourNeighbours) {
    auto t = Cube(8, 8);
    const SNormalMapParameters p = CubeParams(t.get());
    const CImage& f4 = *t->faces[4].image;
    for (uint32_t k = 0; k < 8; ++k) {
        // x-: face 1, its last column; x+: face 0, its first column; y-: face 2, its top row;
        // y+: face 3, its bottom row; all without turns. The other side is flat (difference 0).
        EXPECT_NEAR(gradientAt(f4, 4, 0, 0, k, true, p), (200 - Red(*t, 1, 7, k)) / 2, 1e-3f) << k;
        EXPECT_NEAR(gradientAt(f4, 4, 0, 7, k, true, p), (Red(*t, 0, 0, k) - 200) / 2, 1e-3f) << k;
        EXPECT_NEAR(gradientAt(f4, 4, 1, k, 0, true, p), (200 - Red(*t, 2, k, 7)) / 2, 1e-3f) << k;
        EXPECT_NEAR(gradientAt(f4, 4, 1, k, 7, true, p), (Red(*t, 3, k, 0) - 200) / 2, 1e-3f) << k;
        // Without border sensitivity the borders are one-sided and the flat face has no slope.
        EXPECT_EQ(gradientAt(f4, 4, 0, 0, k, false, p), 0.0f);
        EXPECT_EQ(gradientAt(f4, 4, 1, k, 7, false, p), 0.0f);
    }
}

TEST(CubeSeams, NeighboursAreSampledAtTheirFullSize) {
    auto t = Cube(8, 16);
    const SNormalMapParameters p = CubeParams(t.get());
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_NEAR(gradientAt(*t->faces[4].image, 4, 0, 0, k, true, p), (200 - Red(*t, 1, 15, 2 * k)) / 2, 1e-3f);
}

TEST(CubeSeams, TurnsCarryEdgeCoordinates) {
    auto t = Cube(8, 8);
    // Give face 0 a ramp so its own slopes are known, then look across its y+ side (face 3, one
    // turn): (u, -1) turns into (1, u), i.e. face 3's last column at row x.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) t->faces[0].image->setChannel(x, y, 0, uint8_t(100 + 3 * y));
    const SNormalMapParameters p = CubeParams(t.get());
    for (uint32_t x = 0; x < 8; ++x) {
        const float back = 3.0f;  // 100 + 21 minus 100 + 18
        const float across = Red(*t, 3, 7, x) - 121.0f;
        EXPECT_NEAR(gradientAt(*t->faces[0].image, 0, 1, x, 7, true, p), (back + across) / 2, 1e-3f) << x;
    }
}

TEST(CubeSeams, OnePixelFacesDoNotBreak) {
    auto t = Cube(1, 1);
    const SNormalMapParameters p = CubeParams(t.get());
    // Every neighbour is its face's only pixel.
    EXPECT_NEAR(gradientAt(*t->faces[4].image, 4, 0, 0, 0, true, p), (Red(*t, 0, 0, 0) - Red(*t, 1, 0, 0)) / 2, 1e-3f);
    SOutput out;
    generateFace(t->faces[4], 4, true, p, out);
    EXPECT_EQ(out.count, 1);
}

TEST(CubeSeams, MissingNeighbourFallsBackToOneSided) {
    // Border sensitivity asked for on a texture of two faces: it is no cube map, so face 4's
    // table entries (face 1 among them) are not used.
    std::vector<std::unique_ptr<CImage>> faces;
    faces.push_back(MakeImage(2, 1, 1, {0, 255}));
    faces.push_back(MakeImage(2, 1, 1, {9, 9}));
    auto t = TextureOf(std::move(faces));
    const SNormalMapParameters p = CubeParams(t.get());
    EXPECT_NEAR(gradientAt(*t->faces[0].image, 4, 0, 0, 0, true, p), 255.0f, 1e-3f);
}

TEST(GenerateFace, WholeFaceAgreesWithSingleCalls) {
    std::vector<std::unique_ptr<CImage>> faces;
    for (uint32_t g = 0; g < 6; ++g) faces.push_back(Random(8, 8, 4, 100 + g));
    auto t = TextureOf(std::move(faces));
    for (uint8_t mode : {ResolveRadial, ResolveHighest, ResolveMultiply}) {
        for (bool seams : {true, false}) {
            SNormalMapParameters p = Params(mode, 33.0f, {0, 2, 3});
            p.editTexture = t.get();
            for (uint32_t f = 0; f < 6; ++f) {
                SOutput out;
                generateFace(t->faces[f], f, seams, p, out);
                const CImage& r = out.images[0];
                const CImage& src = *t->faces[f].image;
                for (uint32_t y = 0; y < 8; ++y)
                    for (uint32_t x = 0; x < 8; ++x) {
                        SFloat3 n{-gradientAt(src, f, 0, x, y, seams, p), -gradientAt(src, f, 1, x, y, seams, p), 1.0f};
                        n.normalize();
                        CImage expected(1, 1, 3);
                        expected.setNormal(0, 0, n);
                        ASSERT_EQ(PixelOf(r, x, y), PixelOf(expected, 0, 0))
                            << "mode " << int(mode) << " seams " << seams << " face " << f << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST(GenerateFaces, WholeTextureSkipsNormalMapsAndRestartsTheStore) {
    std::vector<std::unique_ptr<CImage>> faces;
    faces.push_back(Uniform(4, 4, {1, 2, 3}));
    faces.push_back(Uniform(2, 2, {128, 128, 255}));
    faces.back()->normalMap = true;
    faces.push_back(Uniform(8, 2, {9, 9, 9}));
    auto t = TextureOf(std::move(faces));
    SNormalMapParameters p;
    p.editTexture = t.get();
    SOutput out;
    out.count = 17;  // left over from an earlier run
    EXPECT_EQ(generateFaces(false, p, out), 2u);
    EXPECT_EQ(out.images[0].width, 4u);
    EXPECT_EQ(out.images[1].width, 8u);

    p.editFace = 2;
    p.normalMode = false;
    EXPECT_EQ(generateFaces(false, p, out), 1u);
    EXPECT_EQ(out.images[0].width, 8u);
    EXPECT_EQ(out.images[0].channels, 1);

    p.editFace = 1;  // a normal map: no result
    EXPECT_EQ(generateFaces(false, p, out), 0u);
    p.editFace = 9;  // no such face
    EXPECT_EQ(generateFaces(false, p, out), 0u);
}

TEST(GenerateFaces, BorderSensitivityNeedsACubeMap) {
    CTexture six, five;
    for (int i = 0; i < 6; ++i) six.appendFace(Uniform(1, 1, {0}).release());
    for (int i = 0; i < 5; ++i) five.appendFace(Uniform(1, 1, {0}).release());
    EXPECT_TRUE(IsBorderSensitive(six, false));
    EXPECT_FALSE(IsBorderSensitive(six, true));
    EXPECT_FALSE(IsBorderSensitive(five, false));
}

} // namespace
