// Bitmaps as today's programs write them: every info header size, bit-field pixels with any
// contiguous masks, alpha, top-down rows and a gap before the pixel data.
#include <gtest/gtest.h>

#include "pictures/bmp_reader.h"
#include "pictures/picture_bytes.h"

using pictures::Bytes;
using pictures::PixelOf;
using pictures::SBmp;

namespace {

bool Read(const Bytes& file, CImage& image) { return ReadBmpMemory(file.data(), file.size(), image); }

// The same 2 x 2 picture (indices 1 2 / 3 0, bottom row first) under every header size, with
// 3-byte table entries under the OS/2 core header and 4-byte ones elsewhere.
TEST(BmpVariants, EveryHeaderSizeReadsTheSamePicture) {
    for (uint32_t headerSize : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE(headerSize);
        SBmp bmp;
        bmp.headerSize = headerSize;
        bmp.width = 2;
        bmp.height = 2;
        bmp.bitCount = 8;
        bmp.coloursUsed = 4;
        const Bytes ramp = pictures::RampTable(4);
        for (size_t i = 0; i < 4; ++i)
            bmp.table.insert(bmp.table.end(), ramp.begin() + long(i * 4), ramp.begin() + long(i * 4 + (headerSize == 12 ? 3 : 4)));
        bmp.pixels = {1, 2, 0, 0, 3, 0, 0, 0};
        CImage image;
        ASSERT_TRUE(Read(bmp.build(), image)) << BmpErrorText();
        ASSERT_EQ(image.channels, 3);
        EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{1, 2, 254}));
        EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{2, 4, 253}));
        EXPECT_EQ(PixelOf(image, 0, 1), (Bytes{3, 6, 252}));
        EXPECT_EQ(PixelOf(image, 1, 1), (Bytes{0, 0, 255}));
    }
}

// One pixel through masks. Channels of fewer than 8 bits scale by value x 255 / (2^n - 1)
// rounded down, wider ones keep their top 8 bits; an alpha mask gives a fourth channel.
TEST(BmpVariants, BitFieldPixels) {
    struct Case {
        const char* what;
        uint32_t headerSize;
        uint16_t bitCount;
        uint32_t compression;
        std::vector<uint32_t> masks;
        uint32_t value;
        Bytes expected;  // its size is the channel count
    } cases[] = {
        {"5-6-5 red", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, 0xF800, {255, 0, 0}},
        {"5-6-5 green", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, 0x07E0, {0, 255, 0}},
        {"5-6-5 ones", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, 0x0841, {8, 8, 8}},
        {"5-5-5 as bit fields", 40, 16, 3, {0x7C00, 0x03E0, 0x001F}, 0x7C1F, {255, 0, 255}},
        {"3-10-3", 40, 16, 3, {0xE000, 0x1FF8, 0x0007}, 0x6005, {109, 0, 182}},
        {"X-B-G-R order", 40, 32, 3, {0x0000FF, 0x00FF00, 0xFF0000}, 0x00332211, {0x11, 0x22, 0x33}},
        {"10-10-10", 40, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}, (1023u << 20) | (512u << 10) | 3u, {255, 128, 0}},
        {"zero mask reads 0", 40, 32, 3, {0xFF0000, 0, 0xFF}, 0x00AABBCC, {0xAA, 0, 0xCC}},
        {"V2 masks in the header", 52, 32, 3, {0xFF, 0xFF00, 0xFF0000}, 0x00030201, {1, 2, 3}},
        {"V3 alpha mask", 56, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x80112233, {0x11, 0x22, 0x33, 0x80}},
        {"alpha bit fields", 40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x7F112233, {0x11, 0x22, 0x33, 0x7F}},
        {"V5 4-4-4-4", 124, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x8F3C, {255, 51, 204, 136}},
        {"V5 1-5-5-5", 124, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0x801F, {0, 0, 255, 255}},
        {"V5 alpha without bit fields", 124, 32, 0, {0, 0, 0, 0xFF000000}, 0x40102030, {0x10, 0x20, 0x30, 0x40}},
        {"alpha mask ignored by plain bit fields", 40, 32, 3, {0xFF0000, 0xFF00, 0xFF}, 0x80112233, {0x11, 0x22, 0x33}},
        {"alpha byte ignored without a mask", 40, 32, 0, {}, 0x80112233, {0x11, 0x22, 0x33}},
        {"alpha 0 everywhere is no alpha", 56, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x00112233, {0x11, 0x22, 0x33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SBmp bmp;
        bmp.headerSize = c.headerSize;
        bmp.bitCount = c.bitCount;
        bmp.compression = c.compression;
        bmp.masks = c.masks;
        bmp.pixels = {uint8_t(c.value), uint8_t(c.value >> 8), uint8_t(c.value >> 16), uint8_t(c.value >> 24)};
        CImage image;
        ASSERT_TRUE(Read(bmp.build(), image)) << BmpErrorText();
        EXPECT_EQ(PixelOf(image, 0, 0), c.expected);
    }
}

TEST(BmpVariants, BitFieldRefusals) {
    struct Case {
        const char* what;
        uint32_t headerSize;
        uint16_t bitCount;
        uint32_t compression;
        std::vector<uint32_t> masks;
    } cases[] = {
        {"mask with a hole", 40, 16, 3, {0xF0F0, 0x0F00, 0x000F}},
        {"alpha mask with a hole", 40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xF0F00000}},
        {"bit fields on 24 bits", 40, 24, 3, {0xFF0000, 0xFF00, 0xFF}},
        {"bit fields on 8 bits", 40, 8, 3, {0xE0, 0x1C, 0x03}},
        {"OS/2 Huffman coding", 64, 1, 3, {}},
        {"OS/2 24-bit run-length coding", 64, 24, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SBmp bmp;
        bmp.headerSize = c.headerSize;
        bmp.bitCount = c.bitCount;
        bmp.compression = c.compression;
        bmp.masks = c.masks;
        bmp.pixels = Bytes(4, 0x11);
        CImage image;
        EXPECT_FALSE(Read(bmp.build(), image));
        EXPECT_EQ(BmpErrorText(), "BM_UNSUPPORTED_COMPRESSION");
    }
    // Masks that the file ends before.
    SBmp cut;
    cut.bitCount = 16;
    cut.compression = 3;
    Bytes file = cut.build();  // no masks stored: the pixel bytes would have to be them
    CImage image;
    EXPECT_FALSE(Read(file, image));
    EXPECT_NE(BmpStatus(), BmpOk);
}

// A negative height stores the top row first; buffer row 0 is still the picture's bottom row.
TEST(BmpVariants, TopDownRowsAreTurnedOver) {
    for (uint16_t bits : {8, 24}) {
        SCOPED_TRACE(bits);
        SBmp bmp;
        bmp.height = 3;
        bmp.topDown = true;
        bmp.bitCount = bits;
        if (bits == 8) {
            bmp.table = pictures::RampTable(256);
            bmp.pixels = {30, 0, 0, 0, 20, 0, 0, 0, 10, 0, 0, 0};
        } else {
            bmp.pixels = {0, 0, 30, 0, 0, 0, 20, 0, 0, 0, 10, 0};
        }
        CImage image;
        ASSERT_TRUE(Read(bmp.build(), image)) << BmpErrorText();
        EXPECT_EQ(image.pixel(0, 0)[0], 10);
        EXPECT_EQ(image.pixel(0, 1)[0], 20);
        EXPECT_EQ(image.pixel(0, 2)[0], 30);
    }
    // Run-length data are only written bottom-up.
    SBmp rle;
    rle.topDown = true;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.table = pictures::RampTable(256);
    rle.pixels = {1, 1, 0, 1};
    CImage image;
    EXPECT_FALSE(Read(rle.build(), image));
    EXPECT_EQ(BmpErrorText(), "BM_NEGATIVE_HEIGHT");
}

TEST(BmpVariants, PixelDataStartAtTheDataOffsetAfterAGap) {
    SBmp bmp;
    bmp.bitCount = 8;
    bmp.coloursUsed = 2;
    bmp.table = pictures::RampTable(2);
    bmp.gap = 7;
    bmp.pixels = {1, 0, 0, 0};
    CImage image;
    ASSERT_TRUE(Read(bmp.build(), image)) << BmpErrorText();
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{1, 2, 254}));
}

}  // namespace
