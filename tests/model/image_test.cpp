/*
 * Tests the image class on tiny pictures whose bytes can be worked out by hand: encoding of
 * floats, pixel access, changes of channel count, and operations on whole images. Pixels lie row
 * by row with their channels side by side, so pixel (x, y) starts at byte (x + y * width) *
 * channels. Requests that do not fit, such as coordinates outside or a mask of another size, are
 * expected to change nothing or to answer null or false. The last test covers the float vector
 * that normals are passed in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/image.h"

namespace {

std::vector<uint8_t> bytesOf(const CImage& img) { return {img.data, img.data + img.byteSize()}; }

TEST(Encoding, NormalsAndColoursTruncate) {
    struct Case {
        float v;
        uint8_t normal, colour;
    };
    // A normal maps to 128 + 127 * v and a colour to 255 * v, both cut off rather than rounded:
    // 0.5 gives 191.5 and 127.5, stored as 191 and 127.
    const Case cases[] = {
        {1.0f, 255, 255}, {0.0f, 128, 0}, {-1.0f, 1, 1},
        {0.999f, 254, 254}, {0.5f, 191, 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CImage::encodeNormal(c.v), c.normal) << c.v;
        EXPECT_EQ(CImage::encodeColour(c.v), c.colour) << c.v;
    }
    // Only the low 8 bits survive: 256 wraps to 0, -255 to 1.
    EXPECT_EQ(CImage::encodeColour(256.0f / 255.0f), 0);
    EXPECT_EQ(CImage::encodeColour(-1.0f), 1);
}

TEST(Encoding, SetAndGetNormal) {
    CImage img(2, 1, 3);
    img.setNormal(0, 0, {1, 0, -1});
    EXPECT_EQ(img.pixel(0, 0)[0], 255);
    EXPECT_EQ(img.pixel(0, 0)[1], 128);
    EXPECT_EQ(img.pixel(0, 0)[2], 1);

    const uint8_t up[3] = {128, 128, 255};
    const uint8_t zero[3] = {0, 0, 0};
    img.setPixel(0, 0, up);
    img.setPixel(1, 0, zero);
    SFloat3 n;
    ASSERT_TRUE(img.getNormal(0, 0, n));
    EXPECT_FLOAT_EQ(n.x, 0);
    EXPECT_FLOAT_EQ(n.z, 1);
    // Decoding is (byte - 128) / 127, so byte 0 gives -128 / 127, slightly below -1. Code that
    // reads normals cannot count on components within -1 to 1.
    EXPECT_NEAR(img.normalAt(1, 0).x, -1.00787f, 1e-5);
    EXPECT_FALSE(img.getNormal(2, 0, n));

    // The coordinates are valid here; it is the fourth channel that makes getNormal refuse.
    CImage rgba(1, 1, 4);
    EXPECT_FALSE(rgba.getNormal(0, 0, n));
}

TEST(CImage, BlendPixelWeights) {
    struct Case {
        uint8_t old, colour, weight, expected;
    };
    // The result is (old * (255 - weight) + colour * weight) / 255, so 255 replaces the old value
    // and 0 keeps it. In the last case 100 * 204 / 255 is 80.
    const Case cases[] = {{0, 255, 128, 128}, {10, 200, 255, 200}, {10, 200, 0, 10}, {100, 0, 51, 80}};
    for (const Case& c : cases) {
        CImage img(1, 1, 1);
        img.data[0] = c.old;
        img.blendPixel(0, 0, &c.colour, c.weight);
        EXPECT_EQ(img.data[0], c.expected) << int(c.old) << "," << int(c.colour) << "," << int(c.weight);
    }
}

TEST(CImage, AllocateKeepsTheBufferOnlyWhenTheByteCountStays) {
    CImage img(64, 64, 3);
    img.data[5] = 77;
    uint8_t* before = img.data;
    // 64 * 64 * 3 and 128 * 32 * 3 are both 12288 bytes, so the buffer stays, old contents
    // included. A caller that needs a blank image must clear it.
    img.allocate(128, 32, 3);
    EXPECT_EQ(img.data, before);
    EXPECT_EQ(img.data[5], 77);
    EXPECT_EQ(img.width, 128u);
    img.allocate(64, 64, 4);
    EXPECT_EQ(img.byteSize(), 64u * 64 * 4);
    img.allocate(0, 0, 3);
    EXPECT_EQ(img.data, nullptr);
}

TEST(CImage, PixelCheckedRefusesOutsideCoordinates) {
    CImage img(4, 2, 3);
    EXPECT_EQ(img.pixelChecked(4, 0), nullptr);
    EXPECT_EQ(img.pixelChecked(0, 2), nullptr);
    // The value a caller gets by stepping left from column 0: it wraps to 4294967295 and is
    // refused as too large.
    EXPECT_EQ(img.pixelChecked(uint32_t(-1), 0), nullptr);
    EXPECT_EQ(img.pixelChecked(3, 1), img.data + (3 + 4) * 3);
}

TEST(CImage, SetChannelCountRules) {
    struct Case {
        uint8_t from, to;
        FillRule rule;
        std::vector<uint8_t> pixel;  // one pixel after the change, from the source {10, 20, 30, 40}
    };
    // When channels are added, FillReplicate repeats the last existing one (10, 20 becomes 10, 20,
    // 20), while the others write 255, 128 or 0. When channels are dropped, the leading ones stay
    // and the rule plays no part.
    const Case cases[] = {
        {1, 3, FillReplicate, {10, 10, 10}}, {3, 1, FillFull, {10}},       {3, 4, FillFull, {10, 20, 30, 255}},
        {3, 4, FillHalf, {10, 20, 30, 128}}, {2, 4, FillZero, {10, 20, 0, 0}}, {2, 3, FillReplicate, {10, 20, 20}},
        {4, 2, FillZero, {10, 20}},
    };
    const uint8_t source[4] = {10, 20, 30, 40};
    for (const Case& c : cases) {
        CImage img(2, 1, c.from);
        img.setPixel(0, 0, source);
        img.setPixel(1, 0, source);
        img.setChannelCount(c.to, c.rule);
        ASSERT_EQ(img.channels, c.to);
        // The second pixel is checked because its place depends on the new channel count; a wrong
        // step between pixels would not show in the first.
        EXPECT_EQ(std::vector<uint8_t>(img.pixel(1, 0), img.pixel(1, 0) + c.to), c.pixel)
            << int(c.from) << "->" << int(c.to);
    }
}

TEST(CImage, AttachAlphaNeedsTheSameSize) {
    CImage rgb(2, 2, 3);
    std::fill(rgb.data, rgb.data + rgb.byteSize(), 9);
    CImage wrong(2, 1, 1);
    // Half as many rows as the target: the call leaves the image at three channels.
    rgb.attachAlpha(wrong);
    EXPECT_EQ(rgb.channels, 3);

    auto* alpha = new CImage(2, 2, 3);
    // Only the first channel of each mask pixel is set, as that is the one taken for alpha. Pixel
    // (1, 1) is number 3 and so receives 103.
    for (uint32_t i = 0; i < 4; ++i) alpha->data[i * 3] = uint8_t(100 + i);
    // The mask is handed over with this call and is not deleted here.
    rgb.takeAlpha(alpha);
    ASSERT_EQ(rgb.channels, 4);
    EXPECT_EQ(rgb.pixel(1, 1)[3], 103);
    EXPECT_EQ(rgb.pixel(1, 1)[0], 9);
}

TEST(CImage, ExtractChannels) {
    CImage img(2, 1, 4);
    const uint8_t p[4] = {1, 2, 3, 4};
    img.setPixel(0, 0, p);
    img.setPixel(1, 0, p);
    std::unique_ptr<CImage> alpha(img.extractChannels(3, 1));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->channels, 1);
    EXPECT_EQ(bytesOf(*alpha), (std::vector<uint8_t>{4, 4}));

    CImage rgb(1, 1, 3);
    // The arguments are the first channel and how many. Channels 2 and 3 are asked for, but an RGB
    // image ends at 2; a count of zero is refused as well.
    EXPECT_EQ(rgb.extractChannels(2, 2), nullptr);
    EXPECT_EQ(rgb.extractChannels(0, 0), nullptr);
}

TEST(CImage, PasteBlendsByAlphaOrCopies) {
    CImage target(3, 3, 3);
    std::fill(target.data, target.data + target.byteSize(), 50);

    CImage clear(1, 1, 4), opaque(1, 1, 4), grey(1, 1, 1);
    const uint8_t c0[4] = {200, 200, 200, 0}, c1[4] = {1, 2, 3, 255};
    clear.setPixel(0, 0, c0);
    opaque.setPixel(0, 0, c1);
    grey.data[0] = 7;

    target.paste(clear, 0, 0);
    EXPECT_EQ(target.pixel(0, 0)[0], 50);
    target.paste(opaque, 1, 0);
    EXPECT_EQ(std::vector<uint8_t>(target.pixel(1, 0), target.pixel(1, 0) + 3), (std::vector<uint8_t>{1, 2, 3}));
    // A single grey channel is spread over all three colour channels of the target.
    target.paste(grey, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(target.pixel(2, 2), target.pixel(2, 2) + 3), (std::vector<uint8_t>{7, 7, 7}));

    // No clipping: a source that does not fit is not drawn at all.
    CImage big(2, 2, 1);
    big.data[0] = big.data[1] = big.data[2] = big.data[3] = 99;
    // At (2, 2) only one of the four source pixels lies inside the 3 by 3 target, and even that
    // one is left undrawn, so the 7 remains.
    target.paste(big, 2, 2);
    EXPECT_EQ(target.pixel(2, 2)[0], 7);
}

TEST(CImage, FlipVerticalMovesRowsAndAllChannels) {
    CImage img(2, 3, 2);
    for (uint32_t i = 0; i < img.byteSize(); ++i) img.data[i] = uint8_t(i);
    img.flipVertical();
    // Each row is 2 pixels of 2 channels, 4 bytes. Rows 0 and 2 change places, the middle one
    // stays, and the order within a row is untouched.
    EXPECT_EQ(bytesOf(img), (std::vector<uint8_t>{8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}));
}

TEST(CImage, CloneCopiesShapeFlagAndBytes) {
    CImage img(2, 2, 1);
    img.normalMap = true;
    for (uint32_t i = 0; i < 4; ++i) img.data[i] = uint8_t(i * 3);
    std::unique_ptr<CImage> copy(img.clone());
    EXPECT_TRUE(copy->normalMap);
    EXPECT_EQ(bytesOf(*copy), bytesOf(img));
    // The copy needs a buffer of its own, or changing one image would alter the other.
    EXPECT_NE(copy->data, img.data);
}

TEST(SFloat3, NormalizeSafe) {
    struct Case {
        SFloat3 in, out;
    };
    // Vectors that are too short to give a direction become (1, 0, 0). So does one with a NaN,
    // which needs care because NaN compares false with any limit.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}}, {{0.0005f, 0, 0}, {1, 0, 0}}, {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{NAN, 1, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SFloat3 v = c.in;
        v.normalizeSafe();
        EXPECT_NEAR(v.x, c.out.x, 1e-6);
        EXPECT_NEAR(v.y, c.out.y, 1e-6);
        EXPECT_NEAR(v.z, c.out.z, 1e-6);
    }
    EXPECT_FLOAT_EQ((SFloat3{1, 5, 3}).maxComponent(), 5);
    uint8_t b[3];
    // The bias is added without scaling, so the components must already span -127 to 127: 127 +
    // 128 is 255 and -127 + 128 is 1.
    SFloat3{127, 0, -127}.toBiasedBytes(128, b);
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(b[1], 128);
    EXPECT_EQ(b[2], 1);
}

}  // namespace
