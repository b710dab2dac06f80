/*
 * Checks quarter turns made in place, in both directions: where pixels land, how the sides swap,
 * and how the vectors of a normal map turn along with the picture. Row 0 is the bottom row as
 * seen, which decides what clockwise means for the stored bytes. Small images with hand-worked
 * bytes pin down each direction, and random ones then confirm that turns undo each other.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "imaging/rotate.h"

using namespace imgproc_test;

namespace {

// Old picture, as seen:   10 11 12 13
//                          0  1  2  3
std::unique_ptr<CImage> FourByTwo() { return MakeImage(4, 2, 1, {0, 1, 2, 3, 10, 11, 12, 13}); }

// With old width w, the pixel at (x, y) moves to (y, w - 1 - x). For w = 4, (0, 0) goes to (0, 3)
// and (3, 1) to (1, 0).
TEST(Rotate, ClockwiseFourByTwo) {
    auto img = FourByTwo();
    rotateClockwise(*img);
    ASSERT_EQ(img->width, 2u);
    ASSERT_EQ(img->height, 4u);
    // Seen:  0 10 / 1 11 / 2 12 / 3 13 (top to bottom): bottom-left (0,0) went to the top left,
    // top-right (3,1) to the bottom right.
    EXPECT_EQ(Bytes(*img), (std::vector<uint8_t>{3, 13, 2, 12, 1, 11, 0, 10}));
    EXPECT_EQ(*img->pixel(0, 3), 0);
    EXPECT_EQ(*img->pixel(1, 0), 13);
}

// With old height h, the pixel at (x, y) moves to (h - 1 - y, x). For h = 2, (0, 0) goes to (1, 0)
// and (3, 1) to (0, 3).
TEST(Rotate, AnticlockwiseFourByTwo) {
    auto img = FourByTwo();
    rotateAnticlockwise(*img);
    ASSERT_EQ(img->width, 2u);
    ASSERT_EQ(img->height, 4u);
    EXPECT_EQ(Bytes(*img), (std::vector<uint8_t>{10, 0, 11, 1, 12, 2, 13, 3}));
    EXPECT_EQ(*img->pixel(1, 0), 0);
    EXPECT_EQ(*img->pixel(0, 3), 13);
}

TEST(Rotate, NormalVectorsTurnWithThePicture) {
    struct Case {
        std::vector<uint8_t> in, clockwise, anticlockwise;
    };
    // Clockwise turns (x, y) into (y, -x), anticlockwise into (-y, x). A byte b is negated as 256
    // - b, so 255 becomes 1 and 128 stays; 0 would give 256 and is held at 255.
    const Case cases[] = {
        {{255, 128, 128}, {128, 1, 128}, {128, 255, 128}},    // +x -> -y / +y
        {{128, 255, 128}, {255, 128, 128}, {1, 128, 128}},    // +y -> +x / -x
        {{1, 128, 200}, {128, 255, 200}, {128, 1, 200}},      // -x; z untouched
        {{0, 128, 128}, {128, 255, 128}, {128, 0, 128}},      // byte 0 counts as -1, never wraps
        {{128, 0, 128}, {0, 128, 128}, {255, 128, 128}},
    };
    for (const Case& c : cases) {
        for (bool clockwise : {true, false}) {
            // A single pixel cannot move, so any change comes from the vector turn alone.
            auto img = MakeImage(1, 1, 3, {c.in[0], c.in[1], c.in[2]});
            img->normalMap = true;
            clockwise ? rotateClockwise(*img) : rotateAnticlockwise(*img);
            EXPECT_EQ(PixelOf(*img, 0, 0), clockwise ? c.clockwise : c.anticlockwise)
                << int(c.in[0]) << "," << int(c.in[1]) << " clockwise=" << clockwise;
            EXPECT_TRUE(img->normalMap);
        }
    }
}

TEST(Rotate, FourTurnsRestoreTheImage) {
    struct Case {
        uint32_t w, h;
        uint8_t channels;
        bool normal;
    };
    // Normal maps too: the vector turns are exact on bytes 1..255, so they come back as well.
    const Case cases[] = {{5, 3, 4, false}, {1, 7, 1, false}, {6, 2, 3, false}, {4, 4, 3, true}, {3, 5, 4, true}};
    for (const Case& c : cases) {
        auto img = Random(c.w, c.h, c.channels, c.w * 31 + c.channels);
        // Byte 0 negates to 255 and then back to 1, so it would not survive four turns of a normal
        // map.
        for (uint64_t i = 0; i < img->byteSize(); ++i)
            if (img->data[i] == 0) img->data[i] = 1;
        img->normalMap = c.normal;
        const auto before = Bytes(*img);
        for (int turn = 0; turn < 4; ++turn) {
            rotateClockwise(*img);
            EXPECT_EQ(img->width, turn % 2 == 0 ? c.h : c.w);
        }
        EXPECT_EQ(Bytes(*img), before) << c.w << "x" << c.h;
        for (int turn = 0; turn < 4; ++turn) rotateAnticlockwise(*img);
        EXPECT_EQ(Bytes(*img), before);
        rotateClockwise(*img);
        rotateAnticlockwise(*img);
        EXPECT_EQ(Bytes(*img), before);
        EXPECT_EQ(img->channels, c.channels);
    }
}

// The fourth byte travels with its pixel unchanged, while x and y are turned.
TEST(Rotate, NormalMapWithExtraChannelKeepsIt) {
    auto img = MakeImage(2, 1, 4, {255, 128, 128, 77, 128, 255, 128, 99});
    img->normalMap = true;
    rotateClockwise(*img);
    ASSERT_EQ(img->width, 1u);
    EXPECT_EQ(PixelOf(*img, 0, 1), (std::vector<uint8_t>{128, 1, 128, 77}));
    EXPECT_EQ(PixelOf(*img, 0, 0), (std::vector<uint8_t>{255, 128, 128, 99}));
}

// One channel holds no vector, so 0 and 200 must keep their values although the flag is set.
TEST(Rotate, NormalMapWithoutThreeChannelsMovesBytesOnly) {
    auto img = MakeImage(2, 1, 1, {0, 200});
    img->normalMap = true;
    rotateAnticlockwise(*img);
    EXPECT_EQ(Bytes(*img), (std::vector<uint8_t>{0, 200}));  // seen: 200 above 0
    rotateAnticlockwise(*img);
    EXPECT_EQ(Bytes(*img), (std::vector<uint8_t>{200, 0}));
}

// The sides swap even when there are no pixels to move, and data stays null.
TEST(Rotate, EmptyImageSwapsSides) {
    CImage img;
    img.allocate(0, 5, 3);
    rotateClockwise(img);
    EXPECT_EQ(img.width, 5u);
    EXPECT_EQ(img.height, 0u);
    EXPECT_EQ(img.data, nullptr);
}

} // namespace
