#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "imaging/bitmap_handler.h"
#include "list/byte_reader.h"

using namespace imgproc_test;

namespace {

std::vector<uint8_t> StreamBytes(const CIntStream& s) { return {s.bytes(), s.bytes() + s.bufferLength()}; }

TEST(BuildBitmapImage, HeadersOfA128Square) {
    auto img = Uniform(128, 128, {1, 2, 3});
    CIntStream s;
    ASSERT_TRUE(buildBitmapImage(s, *img));
    const uint32_t n = 3 * 128 * 128;
    ASSERT_EQ(s.size, int32_t(n + 54));
    ASSERT_EQ(s.bufferLength(), n + 54);
    const uint8_t* b = s.bytes();
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    struct Field {
        uint32_t offset, value;
    };
    const Field u32[] = {{2, n + 54}, {6, 0}, {10, 54}, {14, 40}, {18, 128}, {22, 128}, {30, 0},
                         {34, n},     {38, 2800}, {42, 2800}, {46, 0}, {50, 0}};
    for (const Field& f : u32) EXPECT_EQ(GetU32le(b + f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(GetU16le(b + 26), 1);
    EXPECT_EQ(GetU16le(b + 28), 24);
    EXPECT_EQ(std::memcmp(b, s.fileHeader, 14), 0);
    EXPECT_EQ(std::memcmp(b + 14, s.infoHeader, 40), 0);
    EXPECT_EQ(s.position, 0);
}

TEST(BuildBitmapImage, ChannelsBecomeBlueGreenRed) {
    struct Case {
        std::vector<uint8_t> pixel, triple;
    };
    const Case cases[] = {
        {{255, 0, 0}, {0, 0, 255}},        // red comes last
        {{10, 20, 30, 40}, {30, 20, 10}},  // alpha dropped
        {{7}, {7, 7, 7}},                  // grey
        {{5, 9}, {5, 9, 5}},               // two channels: red = 0, green = 1, blue = 0
    };
    for (const Case& c : cases) {
        auto img = Uniform(4, 2, c.pixel);
        CIntStream s;
        ASSERT_TRUE(buildBitmapImage(s, *img));
        ASSERT_EQ(s.bufferLength(), 54u + 24u);
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(std::vector<uint8_t>(s.bytes() + 54 + 3 * i, s.bytes() + 57 + 3 * i), c.triple) << i;
    }
}

TEST(BuildBitmapImage, PixelsInBottomUpOrder) {
    auto img = MakeImage(4, 2, 1, {0, 1, 2, 3, 10, 11, 12, 13});
    CIntStream s;
    ASSERT_TRUE(buildBitmapImage(s, *img));
    EXPECT_EQ(s.bytes()[54], 0);        // first stored row is CImage row 0, the bottom row
    EXPECT_EQ(s.bytes()[54 + 12], 10);
    EXPECT_EQ(s.bytes()[54 + 21], 13);
}

TEST(BuildBitmapImage, NarrowRowsGetFillerBytes) {
    // A 1 x 1 red pixel: 54 header bytes and the triple 0, 0, 255; as in every BMP file the row
    // is filled up to four bytes, so the image has 58 bytes rather than 57.
    auto red = MakeImage(1, 1, 3, {255, 0, 0});
    CIntStream s;
    ASSERT_TRUE(buildBitmapImage(s, *red));
    EXPECT_EQ(s.size, 58);
    EXPECT_EQ(GetU32le(s.bytes() + 2), 58u);
    EXPECT_EQ(GetU32le(s.bytes() + 34), 4u);
    EXPECT_EQ(std::vector<uint8_t>(s.bytes() + 54, s.bytes() + 58), (std::vector<uint8_t>{0, 0, 255, 0}));

    // 2 x 2 grey 7: rows of 6 pixel bytes and 2 filler bytes.
    auto grey = Uniform(2, 2, {7});
    ASSERT_TRUE(buildBitmapImage(s, *grey));
    EXPECT_EQ(StreamBytes(s).size(), 54u + 16u);
    EXPECT_EQ(std::vector<uint8_t>(s.bytes() + 54, s.bytes() + 70),
              (std::vector<uint8_t>{7, 7, 7, 7, 7, 7, 0, 0, 7, 7, 7, 7, 7, 7, 0, 0}));
}

TEST(BuildBitmapImage, RebuildReplacesAndRewinds) {
    CIntStream s;
    ASSERT_TRUE(buildBitmapImage(s, *Uniform(4, 4, {1, 2, 3})));
    uint8_t head[2];
    EXPECT_EQ(s.Read(head, 2), 2);
    ASSERT_TRUE(buildBitmapImage(s, *Uniform(4, 1, {9})));
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.size, 54 + 12);
    EXPECT_EQ(s.bufferLength(), 54u + 12u);
}

TEST(IntStream, ReadFollowsThePosition) {
    CIntStream s;
    ASSERT_TRUE(buildBitmapImage(s, *Uniform(4, 1, {200, 100, 50})));
    uint8_t file[14], info[40], pixels[12];
    EXPECT_EQ(s.Read(file, 14), 14);
    EXPECT_EQ(s.Read(info, 40), 40);
    EXPECT_EQ(s.Read(pixels, 12), 12);
    EXPECT_EQ(std::memcmp(file, s.fileHeader, 14), 0);
    EXPECT_EQ(pixels[0], 50);
    EXPECT_EQ(pixels[2], 200);
    // At the end nothing more is handed out, and nothing is read past the buffer.
    EXPECT_EQ(s.Read(pixels, 12), 0);
    EXPECT_EQ(s.Seek(-2, CIntStream::FromCurrent), 64);
    EXPECT_EQ(s.Read(pixels, 12), 2);
    EXPECT_EQ(s.position, 66);
}

TEST(IntStream, SeekOrigins) {
    CIntStream s;
    s.size = 57;
    EXPECT_EQ(s.Seek(0, CIntStream::FromEnd), 56);  // the last byte, not one past it
    EXPECT_EQ(s.Seek(-6, CIntStream::FromEnd), 50);
    EXPECT_EQ(s.Seek(10, CIntStream::FromBeginning), 10);
    EXPECT_EQ(s.Seek(5, CIntStream::FromCurrent), 15);
    EXPECT_EQ(s.Seek(99, 7), 15);  // unknown origin: position unchanged
    // The 64-bit form seeks by the low 32 bits and widens the result with its sign.
    EXPECT_EQ(s.Seek(int64_t(0x100000003), CIntStream::FromBeginning), int64_t(3));
    EXPECT_EQ(s.Seek(int64_t(-4), CIntStream::FromBeginning), int64_t(-4));

    ASSERT_TRUE(buildBitmapImage(s, *Uniform(1, 1, {255, 0, 0})));
    EXPECT_EQ(s.Seek(0, CIntStream::FromEnd), 57);
}

TEST(IntStream, AcceptsTheThreeWritesOfABitmapSave) {
    uint8_t file[14] = {'B', 'M'};
    uint8_t info[40] = {40};
    const uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    CIntStream s;
    EXPECT_EQ(s.Write(file, 14), 14);
    EXPECT_EQ(s.Write(info, 40), 40);
    EXPECT_EQ(s.Write(pixels, 12), 12);
    EXPECT_EQ(StreamBytes(s), std::vector<uint8_t>(pixels, pixels + 12));
    EXPECT_EQ(s.infoHeader[0], 40);
    EXPECT_EQ(s.size, 0);                 // size describes built images only
    EXPECT_EQ(s.Write(file, 5), 5);       // later writes are dropped
    EXPECT_EQ(StreamBytes(s), std::vector<uint8_t>(pixels, pixels + 12));
}

TEST(IntStream, RefusesBadHeaderWrites) {
    uint8_t file[14] = {'B', 'M'};
    uint8_t info[40] = {};
    {
        CIntStream s;
        EXPECT_EQ(s.Write(file, 13), 0);
    }
    {
        CIntStream s;
        uint8_t other[14] = {'X', 'M'};
        EXPECT_EQ(s.Write(other, 14), 0);
    }
    {
        CIntStream s;
        EXPECT_EQ(s.Write(file, 14), 14);
        EXPECT_EQ(s.Write(info, 39), 0);
    }
    {
        CIntStream s;
        EXPECT_EQ(s.Write(file, -1), 0);
        EXPECT_EQ(s.Read(info, 4), 0);  // nothing to read in an empty stream
    }
}

TEST(BuildBitmapImage, RefusesImagesTooLargeForABitmap) {
    CImage huge;
    huge.width = 40000;   // shape only: the pixels are never read when the size is refused
    huge.height = 40000;
    huge.channels = 0;
    CIntStream s;
    ASSERT_TRUE(buildBitmapImage(s, *Uniform(2, 2, {1})));
    EXPECT_FALSE(buildBitmapImage(s, huge));
    EXPECT_EQ(s.size, 0);
    EXPECT_EQ(s.bufferLength(), 0u);
}

} // namespace
