#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "imaging/resample.h"
#include "imaging/sample_area.h"

using namespace imgproc_test;

namespace {

TEST(CoverageWeight, SmoothCurve) {
    EXPECT_DOUBLE_EQ(coverageWeight(0.0), 0.0);
    EXPECT_NEAR(coverageWeight(0.5), 0.5, 1e-15);
    EXPECT_DOUBLE_EQ(coverageWeight(1.0), 1.0);
    EXPECT_NEAR(coverageWeight(1.0 / 3.0), 0.25, 1e-15);
    EXPECT_NEAR(coverageWeight(2.0 / 3.0), 0.75, 1e-15);
}

TEST(StepTowards, PowerOfTwoRatiosReachTheTarget) {
    auto img = Random(64, 256, 3, 1);
    EXPECT_TRUE(stepTowards(*img, 256, 64));
    EXPECT_EQ(img->width, 256u);
    EXPECT_EQ(img->height, 64u);
}

TEST(StepTowards, OtherRatiosStopWithinAFactorOfTwo) {
    struct Case {
        uint32_t w, h, targetW, targetH, stopW, stopH;
    };
    const Case cases[] = {
        {64, 64, 300, 64, 256, 64},   // enlarging stops at or below the target
        {1024, 1024, 1000, 1000, 1024, 1024},
        {1000, 1000, 1024, 1024, 1000, 1000},
        {96, 96, 25, 40, 48, 48},     // shrinking stops below twice the target
        {12, 7, 2, 2, 3, 7},          // ... or earlier, at an odd size
    };
    for (const Case& c : cases) {
        auto img = Random(c.w, c.h, 1, 2);
        EXPECT_FALSE(stepTowards(*img, c.targetW, c.targetH)) << c.w << "->" << c.targetW;
        EXPECT_EQ(img->width, c.stopW) << c.w << "->" << c.targetW;
        EXPECT_EQ(img->height, c.stopH) << c.h << "->" << c.targetH;
    }
}

TEST(StepTowards, ZeroSideIsRefused) {
    CImage img;
    img.allocate(0, 4, 3);
    EXPECT_FALSE(stepTowards(img, 8, 8));
    EXPECT_EQ(img.width, 0u);
    EXPECT_EQ(img.height, 4u);
}

TEST(Resample, FinishesAfterStepping) {
    auto img = Uniform(64, 64, {10, 200, 30});
    resample(*img, 300, 64);
    EXPECT_EQ(img->width, 300u);
    EXPECT_EQ(img->height, 64u);
    EXPECT_EQ(img->channels, 3);
}

TEST(Resample, FlatColourStaysFlat) {
    const std::pair<uint32_t, uint32_t> sizes[] = {{1000, 1024}, {1024, 1000}, {3, 7}, {7, 3}, {64, 48}, {5, 333}};
    for (auto [from, to] : sizes) {
        const std::vector<uint8_t> colour{201, 7, 255, 128};
        auto img = Uniform(from, 3, colour);
        resample(*img, to, 5);
        ASSERT_EQ(img->width, to);
        ASSERT_EQ(img->height, 5u);
        for (uint32_t y = 0; y < img->height; ++y)
            for (uint32_t x = 0; x < img->width; ++x) ASSERT_EQ(PixelOf(*img, x, y), colour) << from << "->" << to;
    }
}

TEST(Resample, EqualAxisCopiesItsPixels) {
    // Width 6 stays 6: each target column covers exactly its source column.
    auto img = MakeImage(6, 1, 1, {0, 50, 100, 150, 200, 250});
    resample(*img, 6, 7);
    ASSERT_EQ(img->height, 7u);
    for (uint32_t y = 0; y < 7; ++y)
        for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(*img->pixel(x, y), 50 * x);
}

TEST(Resample, ShrinkAveragesWholePixels) {
    // 6 -> 4 after no halving (6 < 8): target 0 covers pixel 0 and half of pixel 1.
    auto img = MakeImage(6, 1, 1, {0, 100, 200, 40, 80, 120});
    resample(*img, 4, 1);
    // Target 0: [0, 1.5): pixel 0 weight 1, pixel 1 weight f(0.5) = 0.5 -> 100 * 0.5 / 1.5.
    EXPECT_EQ(*img->pixel(0, 0), 33);
    // Target 1: [1.5, 3): pixel 1 weight f(0.5), pixel 2 weight 1, pixel 3 weight f(0) = 0.
    EXPECT_EQ(*img->pixel(1, 0), 166);
}

TEST(Resample, EnlargeBlendsWithTheNextPixel) {
    // 2 -> 3: target 0 lies inside pixel 0 and blends it with pixel 1 at f(2/3) = 0.75;
    // target 1 straddles the boundary (weights 0.25 and 1 - 0.25); target 2 has only pixel 1.
    auto img = MakeImage(2, 1, 1, {0, 90});
    resample(*img, 3, 1);
    EXPECT_EQ(Bytes(*img), (std::vector<uint8_t>{38, 67, 90}));
}

TEST(Resample, NormalMapsSampleUnitVectors) {
    // 3 -> 2 (odd, no halving): both targets mix +x and +y and are renormalised.
    auto img = MakeImage(3, 1, 3, {255, 128, 128, 128, 255, 128, 255, 128, 128});
    img->normalMap = true;
    resample(*img, 2, 1);
    ASSERT_EQ(img->width, 2u);
    EXPECT_TRUE(img->normalMap);
    for (uint32_t x = 0; x < 2; ++x) {
        const SFloat3 n = img->normalAt(x, 0);
        EXPECT_NEAR(n.length(), 1.0f, 0.02f);
        EXPECT_GT(n.x, 0.5f);
        EXPECT_GT(n.y, 0.2f);
    }
}

TEST(Resample, ZeroSidedImageBecomesBlack) {
    CImage img;
    img.allocate(0, 0, 3);
    resample(img, 4, 2);
    ASSERT_EQ(img.width, 4u);
    ASSERT_EQ(img.height, 2u);
    EXPECT_EQ(Bytes(img), std::vector<uint8_t>(24, 0));
}

TEST(SampleArea, MatchesResampleRectangles) {
    auto img = MakeImage(2, 1, 1, {0, 90});
    uint8_t out = 0;
    sampleArea(*img, 0.0, 0.0, 1.0 / 3.0, 1.0, &out);
    EXPECT_EQ(out, 38);
    // Wider than a source pixel: pixel 0 whole, pixel 1 cut at a third, weight f(1/3) = 0.25.
    sampleArea(*img, 0.0, 0.0, 2.0 / 3.0, 1.0, &out);
    EXPECT_EQ(out, 18);
    sampleArea(*img, 1.0 / 3.0, 0.0, 2.0 / 3.0, 1.0, &out);
    EXPECT_EQ(out, 67);
    sampleArea(*img, 0.0, 0.0, 1.0, 1.0, &out);  // the whole image: both at weight 1
    EXPECT_EQ(out, 45);
}

TEST(SampleArea, RectangleWithoutWeightTakesNearestPixel) {
    auto img = MakeImage(2, 1, 2, {1, 2, 3, 4});
    uint8_t out[2] = {};
    sampleArea(*img, 2.0, 0.0, 3.0, 1.0, out);  // entirely past the right edge
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
}

TEST(SampleAreaNormal, MeanIsUnitLength) {
    auto img = MakeImage(2, 1, 3, {255, 128, 128, 128, 255, 128});
    uint8_t out[3] = {};
    sampleAreaNormal(*img, 0.0, 0.0, 1.0, 1.0, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{217, 217, 128}));
    // Nothing usable (a four-channel image): normalizeSafe's fallback (1, 0, 0).
    auto four = Uniform(2, 2, {10, 20, 30, 40});
    sampleAreaNormal(*four, 0.0, 0.0, 1.0, 1.0, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{255, 128, 128}));
}

} // namespace
