/*
 * Pins down the bytes that the doubling and halving steps produce. The steps change a CImage in
 * place, so a typical test builds a small picture, runs one step and compares sides and bytes with
 * values worked out by hand. Doubling puts midpoints between neighbours and repeats the last
 * column or row; halving takes truncated means and refuses odd sides. Three-channel normal maps
 * get their means brought back to unit length, except in doubleSize, which averages bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fixtures.h"
#include "imaging/scale_steps.h"

using namespace imgproc_test;

namespace {

// Old columns land at even places with midpoints between: 10 and 20 give 15. The last column has
// no right neighbour, so 30 is written twice.
TEST(Doubling, DoubleWidthRepeatsLastColumn) {
    auto img = MakeImage(3, 1, 1, {10, 20, 30});
    doubleWidth(*img);
    EXPECT_EQ(img->width, 6u);
    EXPECT_EQ(Bytes(*img), (std::vector<uint8_t>{10, 15, 20, 25, 30, 30}));
}

// Sums are halved per channel: 0 + 255 gives 127, 0 + 1 gives 0. Old row 1 moves to row 2, and row
// 3 copies it.
TEST(Doubling, DoubleHeightOnRows) {
    // Two rows of two RGB pixels; the midpoint row is the truncated mean.
    auto img = MakeImage(2, 2, 3, {0, 0, 0, 10, 10, 10, 255, 100, 1, 21, 31, 41});
    doubleHeight(*img);
    ASSERT_EQ(img->height, 4u);
    EXPECT_EQ(PixelOf(*img, 0, 1), (std::vector<uint8_t>{127, 50, 0}));
    EXPECT_EQ(PixelOf(*img, 1, 1), (std::vector<uint8_t>{15, 20, 25}));
    EXPECT_EQ(PixelOf(*img, 0, 3), PixelOf(*img, 0, 2));
    EXPECT_EQ(PixelOf(*img, 1, 2), (std::vector<uint8_t>{21, 31, 41}));
}

TEST(Doubling, DoubleSizeExamples) {
    auto one = MakeImage(1, 1, 3, {9, 8, 7});
    doubleSize(*one);
    ASSERT_EQ(one->width, 2u);
    ASSERT_EQ(one->height, 2u);
    EXPECT_EQ(Bytes(*one), (std::vector<uint8_t>{9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7}));

    auto two = MakeImage(2, 1, 1, {0, 100});
    doubleSize(*two);
    ASSERT_EQ(two->width, 4u);
    ASSERT_EQ(two->height, 2u);
    EXPECT_EQ(Bytes(*two), (std::vector<uint8_t>{0, 50, 100, 100, 0, 50, 100, 100}));
}

// The centre lies between four old pixels: 395 / 4 is 98. A pixel on an old column lies between
// two, so (0, 1) is (0 + 40) / 2.
TEST(Doubling, DoubleSizeCentreIsMeanOfFour) {
    auto img = MakeImage(2, 2, 1, {0, 100, 40, 255});
    doubleSize(*img);
    ASSERT_EQ(img->width, 4u);
    EXPECT_EQ(*img->pixel(1, 1), (0 + 100 + 40 + 255) / 4);
    EXPECT_EQ(*img->pixel(0, 1), 20);
    EXPECT_EQ(*img->pixel(1, 2), (40 + 255) / 2);
    EXPECT_EQ(*img->pixel(3, 3), 255);  // top right = old top right
}

// As plain bytes 255 and 128 give 191, where doubleWidth gives 217 for the same pixels, so the two
// steps are not interchangeable on normal maps.
TEST(Doubling, DoubleSizeAveragesNormalBytesWithoutRenormalising) {
    auto img = MakeImage(2, 1, 3, {255, 128, 128, 128, 255, 128});
    img->normalMap = true;
    doubleSize(*img);
    EXPECT_EQ(PixelOf(*img, 1, 0), (std::vector<uint8_t>{191, 191, 128}));
}

// A byte b stands for (b - 128) / 127. The midpoint's 0.7071 * 127 is 89.8, cut to 89, and 128 +
// 89 gives 217.
TEST(Doubling, NormalMidpointsAreUnitVectors) {
    // (1, 0, 0) and (0, 1, 0): their unit mean is (0.7071, 0.7071, 0).
    auto wide = MakeImage(2, 1, 3, {255, 128, 128, 128, 255, 128});
    wide->normalMap = true;
    doubleWidth(*wide);
    EXPECT_EQ(PixelOf(*wide, 1, 0), (std::vector<uint8_t>{217, 217, 128}));
    EXPECT_EQ(PixelOf(*wide, 3, 0), (std::vector<uint8_t>{128, 255, 128}));

    auto tall = MakeImage(1, 2, 3, {255, 128, 128, 128, 255, 128});
    tall->normalMap = true;
    doubleHeight(*tall);
    EXPECT_EQ(PixelOf(*tall, 0, 1), (std::vector<uint8_t>{217, 217, 128}));
}

// A zero side stays zero while the other still doubles, from 3 to 6 to 12, though there is no
// pixel to copy.
TEST(Doubling, ZeroSides) {
    CImage empty;
    empty.allocate(0, 3, 3);
    doubleWidth(empty);
    EXPECT_EQ(empty.width, 0u);
    doubleHeight(empty);
    EXPECT_EQ(empty.height, 6u);
    doubleSize(empty);
    EXPECT_EQ(empty.width, 0u);
    EXPECT_EQ(empty.height, 12u);
}

// A refusal must leave sides and bytes as they were. halveWidth and halveHeight get a picture that
// is odd only in the side they halve; halve is tried with one odd side and with both.
TEST(Halving, RefusesOddSides) {
    struct Case {
        uint32_t w, h;
        bool (*op)(CImage&);
        const char* name;
    };
    const Case cases[] = {{3, 2, halveWidth, "halveWidth"}, {1, 1, halve, "halve"},   {4, 3, halve, "halve"},
                          {2, 5, halveHeight, "halveHeight"}, {3, 4, halve, "halve"}};
    for (const Case& c : cases) {
        auto img = Random(c.w, c.h, 3, 7);
        const auto before = Bytes(*img);
        EXPECT_FALSE(c.op(*img)) << c.name << " " << c.w << "x" << c.h;
        EXPECT_EQ(img->width, c.w);
        EXPECT_EQ(img->height, c.h);
        EXPECT_EQ(Bytes(*img), before);
    }
}

TEST(Halving, PlainMeansTruncate) {
    // Channels are summed apart, and a sum can pass 255: the second one reaches 1019, so it needs
    // more than a byte before the division.
    auto img = MakeImage(2, 2, 2, {1, 255, 2, 255, 3, 255, 4, 254});
    ASSERT_TRUE(halve(*img));
    EXPECT_EQ(img->width, 1u);
    EXPECT_EQ(PixelOf(*img, 0, 0), (std::vector<uint8_t>{2, 254}));  // 10/4 and 1019/4

    auto row = MakeImage(4, 1, 1, {10, 21, 30, 255});
    ASSERT_TRUE(halveWidth(*row));
    EXPECT_EQ(Bytes(*row), (std::vector<uint8_t>{15, 142}));

    auto col = MakeImage(1, 4, 1, {10, 21, 30, 255});
    ASSERT_TRUE(halveHeight(*col));
    EXPECT_EQ(Bytes(*col), (std::vector<uint8_t>{15, 142}));
}

// Every channel count, a picture wider than tall and bytes that differ at every position: each
// result byte is the truncated mean of the source bytes at its own channel and place.
TEST(Halving, PlainMeansTakeEachChannelFromItsOwnPlace) {
    for (uint8_t channels = 1; channels <= 4; ++channels) {
        const uint32_t w = 12, h = 6;
        std::vector<uint8_t> bytes(size_t(w) * h * channels);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + (i >> 3) * 101);
        auto make = [&] {
            auto image = std::make_unique<CImage>(w, h, channels);
            std::copy(bytes.begin(), bytes.end(), image->data);
            return image;
        };
        auto source = make();
        // Expected values come from source, a copy that is never halved, since the steps overwrite
        // their own image.
        auto at = [&](uint32_t x, uint32_t y, uint32_t c) { return uint32_t(PixelOf(*source, x, y)[c]); };

        auto both = make(), across = make(), down = make();
        ASSERT_TRUE(halve(*both));
        ASSERT_TRUE(halveWidth(*across));
        ASSERT_TRUE(halveHeight(*down));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t c = 0; c < channels; ++c) {
                    if (x < w / 2 && y < h / 2) {
                        ASSERT_EQ(PixelOf(*both, x, y)[c], (at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) +
                                                            at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c)) / 4)
                            << int(channels) << " channels, " << x << "," << y;
                    }
                    if (x < w / 2) {
                        ASSERT_EQ(PixelOf(*across, x, y)[c], (at(2 * x, y, c) + at(2 * x + 1, y, c)) / 2);
                    }
                    if (y < h / 2) {
                        ASSERT_EQ(PixelOf(*down, x, y)[c], (at(x, 2 * y, c) + at(x, 2 * y + 1, c)) / 2);
                    }
                }
    }
}

// Two normals along x and two along y average to (0.5, 0.5, 0), which at unit length is 217 again.
// The flag must survive, or a further halving would average plain bytes.
TEST(Halving, NormalMapsRenormalise) {
    auto img = MakeImage(2, 2, 3, {255, 128, 128, 128, 255, 128, 255, 128, 128, 128, 255, 128});
    img->normalMap = true;
    ASSERT_TRUE(halve(*img));
    EXPECT_EQ(PixelOf(*img, 0, 0), (std::vector<uint8_t>{217, 217, 128}));
    EXPECT_TRUE(img->normalMap);

    // Opposite vectors cancel: normalizeSafe falls back to (1, 0, 0).
    auto opposite = MakeImage(2, 1, 3, {255, 128, 128, 1, 128, 128});
    opposite->normalMap = true;
    // Byte 1 decodes to exactly -1 and 255 to 1, so the sum is zero.
    ASSERT_TRUE(halveWidth(*opposite));
    EXPECT_EQ(PixelOf(*opposite, 0, 0), (std::vector<uint8_t>{255, 128, 128}));

    // A four-channel image flagged as a normal map is averaged as bytes.
    auto four = MakeImage(2, 1, 4, {255, 128, 128, 0, 128, 255, 128, 100});
    four->normalMap = true;
    ASSERT_TRUE(halveWidth(*four));
    EXPECT_EQ(PixelOf(*four, 0, 0), (std::vector<uint8_t>{191, 191, 128, 50}));
}

} // namespace
