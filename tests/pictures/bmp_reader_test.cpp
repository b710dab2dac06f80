// The bitmap reader: every bit depth, the run-length decoders, and each refusal with its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "pictures/bmp_reader.h"
#include "pictures/image_loader_limits.h"
#include "pictures/picture_bytes.h"
#include "support/temp_dir.h"

using pictures::Bytes;
using pictures::PixelOf;
using pictures::SBmp;

namespace {

bool Read(const Bytes& file, CImage& image) { return ReadBmpMemory(file.data(), file.size(), image); }

// Expects the bitmap to be refused with `text`, leaving the buffer untouched.
void ExpectRefused(const Bytes& file, const char* text) {
    CImage image(1, 1, 4);
    image.data[0] = 77;
    EXPECT_FALSE(Read(file, image));
    EXPECT_EQ(BmpErrorText(), text);
    EXPECT_EQ(image.channels, 4);
    EXPECT_EQ(image.data[0], 77);
}

TEST(BmpReader, Width3RowsCarryThreeFillerBytes) {
    SBmp bmp;
    bmp.width = 3;
    bmp.height = 2;
    // Bottom row: red, green, blue; top row: white, black, grey. Each row 9 bytes + 3 filler.
    bmp.pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 9, 9, 9,
                  255, 255, 255, 0, 0, 0, 128, 128, 128, 9, 9, 9};
    CImage image;
    ASSERT_TRUE(Read(bmp.build(), image));
    EXPECT_EQ(BmpStatus(), BmpOk);
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    ASSERT_EQ(image.channels, 3);
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{255, 0, 0}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{0, 255, 0}));
    EXPECT_EQ(PixelOf(image, 2, 0), (Bytes{0, 0, 255}));
    EXPECT_EQ(PixelOf(image, 0, 1), (Bytes{255, 255, 255}));
    EXPECT_EQ(PixelOf(image, 1, 1), (Bytes{0, 0, 0}));
    EXPECT_EQ(PixelOf(image, 2, 1), (Bytes{128, 128, 128}));
}

TEST(BmpReader, ThirtyTwoBitPixelsIgnoreTheFourthByte) {
    SBmp bmp;
    bmp.width = 2;
    bmp.bitCount = 32;
    bmp.pixels = {10, 20, 30, 0, 40, 50, 60, 255};
    CImage image;
    ASSERT_TRUE(Read(bmp.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{30, 20, 10}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{60, 50, 40}));
}

TEST(BmpReader, OneBitPixelsTakeTheMostSignificantBitFirst) {
    SBmp bmp;
    bmp.width = 10;
    bmp.bitCount = 1;
    bmp.table = {0, 0, 0, 0, 255, 255, 255, 0};
    bmp.pixels = {0b10110000, 0b01000000, 0, 0};
    CImage image;
    ASSERT_TRUE(Read(bmp.build(), image));
    const int expected[10] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1};
    for (uint32_t x = 0; x < 10; ++x)
        EXPECT_EQ(image.pixel(x, 0)[0], expected[x] ? 255 : 0) << "x " << x;
}

TEST(BmpReader, FourBitPixelsTakeTheHighNibbleFirst) {
    SBmp bmp;
    bmp.width = 3;
    bmp.bitCount = 4;
    bmp.table = pictures::RampTable(16);
    bmp.pixels = {0x5A, 0xF0, 0, 0};
    CImage image;
    ASSERT_TRUE(Read(bmp.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{5, 10, 250}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{10, 20, 245}));
    EXPECT_EQ(PixelOf(image, 2, 0), (Bytes{15, 30, 240}));
}

TEST(BmpReader, EightBitPixelsIndexTheTableAsRedGreenBlue) {
    SBmp bmp;
    bmp.width = 2;
    bmp.bitCount = 8;
    bmp.table = pictures::RampTable(256);
    bmp.pixels = {0, 200, 0, 0};
    CImage image;
    ASSERT_TRUE(Read(bmp.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{0, 0, 255}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{200, 144, 55}));
}

// Without bit fields a 16-bit pixel is 5-5-5: bit 15 unused, red in bits 10-14, each channel
// scaled by value x 255 / 31 (integer division).
TEST(BmpReader, SixteenBitPixelsAreFiveFiveFive) {
    struct Case {
        uint16_t value;
        Bytes rgb;
    } cases[] = {
        {0x7C00, {255, 0, 0}},   {0x03E0, {0, 255, 0}},   {0x001F, {0, 0, 255}},
        {0xFC00, {255, 0, 0}},   {0x4210, {131, 131, 131}}, {0x0000, {0, 0, 0}},
        {0x7FFF, {255, 255, 255}}, {0xF800, {246, 0, 0}},  {0x0421, {8, 8, 8}},
    };
    for (const Case& c : cases) {
        SBmp bmp;
        bmp.bitCount = 16;
        bmp.pixels = {uint8_t(c.value), uint8_t(c.value >> 8), 0, 0};
        CImage image;
        ASSERT_TRUE(Read(bmp.build(), image));
        EXPECT_EQ(PixelOf(image, 0, 0), c.rgb) << std::hex << c.value;
    }
}

// bmpsuite's g/rgb16.bmp is g/rgb24.bmp stored in 5-5-5: read that way, every channel lies
// within the 5-bit rounding of the 24-bit picture (read as 5-6-5 the colours would be far off).
TEST(BmpReader, SuiteSixteenBitPictureMatchesItsTwentyFourBitOriginal) {
    CImage sixteen, original;
    ASSERT_TRUE(ReadBmp(std::string(PELMORA_TEST_DATA) + "/bmp/g/rgb16.bmp", sixteen));
    ASSERT_TRUE(ReadBmp(std::string(PELMORA_TEST_DATA) + "/bmp/g/rgb24.bmp", original));
    ASSERT_EQ(sixteen.byteSize(), original.byteSize());
    int largest = 0;
    for (uint64_t i = 0; i < sixteen.byteSize(); ++i)
        largest = std::max(largest, std::abs(int(sixteen.data[i]) - int(original.data[i])));
    EXPECT_LE(largest, 8);
}

TEST(BmpReader, ZeroImageSizeTakesTheRestOfTheFile) {
    SBmp bmp;
    bmp.width = 1;
    bmp.height = 2;
    bmp.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    Bytes file = bmp.build();
    pictures::Set32(file, 34, 0);
    CImage image;
    ASSERT_TRUE(Read(file, image));
    EXPECT_EQ(PixelOf(image, 0, 1), (Bytes{6, 5, 4}));
}

TEST(BmpReader, ImageSizeBeyondTheFileIsNotBelieved) {
    SBmp bmp;
    bmp.pixels = {1, 2, 3, 0};
    Bytes file = bmp.build();
    pictures::Set32(file, 34, 1000000);
    CImage image;
    ASSERT_TRUE(Read(file, image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{3, 2, 1}));
}

TEST(BmpReader, SizeFieldOneByteOffIsRefused) {
    SBmp bmp;
    bmp.pixels = {1, 2, 3, 0};
    Bytes file = bmp.build();
    pictures::Set32(file, 2, uint32_t(file.size() + 1));
    ExpectRefused(file, "BM_SIZE_MISMATCH");
    pictures::Set32(file, 2, uint32_t(file.size() - 1));
    ExpectRefused(file, "BM_SIZE_MISMATCH");
}

// The important-colours field is a hint for displays; it moves nothing in the file.
TEST(BmpReader, ImportantColoursChangeNothing) {
    SBmp bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.importantColours = 2;
    bmp.pixels = Bytes(16, 0x40);
    CImage image;
    ASSERT_TRUE(Read(bmp.build(), image));
    EXPECT_EQ(PixelOf(image, 1, 1), (Bytes{0x40, 0x40, 0x40}));
}

// The table has as many entries as the colours-used field says, 2^bits when it is 0, never more
// than 2^bits and never more than lie before the pixel data; indices past it read black.
TEST(BmpReader, ColourTableSizeFollowsColoursUsed) {
    struct Case {
        const char* what;
        uint16_t bitCount;
        uint32_t compression;
        uint32_t coloursUsed;
        size_t stored;  // entries in the file
        Bytes pixels;
        Bytes index1;   // expected colour of pixel 1
    } cases[] = {
        {"8-bit, two colours used", 8, 0, 2, 2, {0, 1, 5, 0}, {1, 2, 254}},
        {"8-bit, all 256 by default", 8, 0, 0, 256, {0, 200, 0, 0}, {200, 144, 55}},
        {"4-bit, 16 by default", 4, 0, 0, 16, {0x0F, 0, 0, 0}, {15, 30, 240}},
        {"more used than 8 bits address", 8, 0, 300, 300, {0, 255, 0, 0}, {255, 254, 0}},
        {"RLE8 with important colours 0", 8, 1, 0, 256, {1, 0, 1, 9, 0, 1}, {9, 18, 246}},
        {"RLE4 with 16 colours used", 4, 2, 16, 16, {2, 0x03, 0, 1}, {3, 6, 252}},
    };
    for (const Case& c : cases) {
        SBmp bmp;
        bmp.width = 2;
        bmp.bitCount = c.bitCount;
        bmp.compression = c.compression;
        bmp.coloursUsed = c.coloursUsed;
        bmp.table = pictures::RampTable(c.stored);
        bmp.pixels = c.pixels;
        SCOPED_TRACE(c.what);
        CImage image;
        ASSERT_TRUE(Read(bmp.build(), image)) << BmpErrorText();
        EXPECT_EQ(PixelOf(image, 1, 0), c.index1);
    }

    // Two entries used, index 5 past them: black.
    SBmp shortTable;
    shortTable.width = 3;
    shortTable.bitCount = 8;
    shortTable.coloursUsed = 2;
    shortTable.table = pictures::RampTable(2);
    shortTable.pixels = {1, 5, 0, 0};
    CImage image;
    ASSERT_TRUE(Read(shortTable.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{1, 2, 254}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{0, 0, 0}));

    // A table cut short by the data offset keeps the entries before it (here 16 of 256).
    SBmp cut = shortTable;
    cut.coloursUsed = 0;
    cut.table = pictures::RampTable(16);
    cut.pixels = {15, 16, 0, 0};
    ASSERT_TRUE(Read(cut.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{15, 30, 240}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{0, 0, 0}));

    // An indexed picture without a single table entry has no colours at all.
    cut.table.clear();
    ExpectRefused(cut.build(), "BM_COLOR_TABLE_INSUFFICIENT");
}

TEST(BmpReader, HeaderRefusals) {
    SBmp good;
    good.pixels = {1, 2, 3, 0};
    struct Case {
        size_t at;
        uint32_t value;
        const char* text;
    } cases[] = {
        {14, 20, "BM_HEADER_SIZE_MISMATCH"},           // no such header
        {14, 200, "BM_HEADER_SIZE_MISMATCH"},
        {30, 3, "BM_UNSUPPORTED_COMPRESSION"},         // bit fields on a 24-bit picture
        {30, 4, "BM_UNSUPPORTED_COMPRESSION"},         // embedded JPEG
        {30, 5, "BM_UNSUPPORTED_COMPRESSION"},         // embedded PNG
        {10, 53, "BM_DATA_OFFSET_MISMATCH"},           // inside the headers
        {10, 59, "BM_DATA_OFFSET_MISMATCH"},           // past the end
        {10, 58, "BM_DATA_SIZE_MISMATCH"},             // at the end: no pixel data
        {10, 55, "BM_DATA_SIZE_MISMATCH"},             // a gap leaves 3 of the row's 4 bytes
        {22, 0x80000000, "BM_IMAGE_TOO_LARGE"},        // the most negative height
        {18, uint32_t(-1), "BM_IMAGE_TOO_LARGE"},      // negative width
        {18, 0x10000, "BM_DATA_SIZE_MISMATCH"},        // wider than the data
    };
    for (const Case& c : cases) {
        Bytes file = good.build();
        pictures::Set32(file, c.at, c.value);
        SCOPED_TRACE(std::to_string(c.at) + " " + c.text);
        ExpectRefused(file, c.text);
    }
    Bytes notBm = good.build();
    notBm[1] = 'A';
    ExpectRefused(notBm, "BM_MAGIC_BYTES_MISMATCH");
}

TEST(BmpReader, UnsupportedBitCounts) {
    for (uint16_t bits : {0, 2, 15, 48, 64}) {
        SBmp bmp;
        bmp.bitCount = bits;
        bmp.pixels = Bytes(8, 0);
        SCOPED_TRACE(bits);
        ExpectRefused(bmp.build(), "BM_BITCOUNT_NOT_SUPPORTED");
    }
}

TEST(BmpReader, ShortOrEmptyFilesAreRefused) {
    SBmp bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.pixels = Bytes(15, 0);  // one byte short of two 8-byte rows
    ExpectRefused(bmp.build(), "BM_DATA_SIZE_MISMATCH");
    bmp.pixels.clear();
    ExpectRefused(bmp.build(), "BM_DATA_SIZE_MISMATCH");

    const Bytes whole = SBmp{}.build();
    for (size_t length : {size_t(0), size_t(1), size_t(2), size_t(13), size_t(20), size_t(53)}) {
        Bytes cut(whole.begin(), whole.begin() + long(length));
        if (cut.size() >= 6) pictures::Set32(cut, 2, uint32_t(cut.size()));
        CImage image;
        EXPECT_FALSE(Read(cut, image)) << length;
        EXPECT_NE(BmpStatus(), BmpOk) << length;
    }
}

// A colours-used field far beyond the file reads only the entries before the pixel data.
TEST(BmpReader, ColoursUsedBeyondTheFileAreNotRead) {
    SBmp bmp;
    bmp.bitCount = 8;
    bmp.table = pictures::RampTable(2);
    bmp.pixels = {1, 0, 0, 0};
    Bytes file = bmp.build();
    pictures::Set32(file, 46, 0xFFFFFFFF);
    CImage image;
    ASSERT_TRUE(Read(file, image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{1, 2, 254}));
}

TEST(BmpReader, DimensionsBeyondTheLimitAreRefusedBeforeAllocating) {
    SBmp bmp;
    bmp.width = 100;
    bmp.height = 100;
    bmp.pixels = Bytes(30000, 0);
    SetPictureByteLimit(29999);
    ExpectRefused(bmp.build(), "BM_IMAGE_TOO_LARGE");
    SetPictureByteLimit(30000);
    CImage image;
    EXPECT_TRUE(Read(bmp.build(), image));
    SetPictureByteLimit(0);
    EXPECT_EQ(PictureByteLimit(), DefaultPictureByteLimit);

    // A run-length file can claim any size with a few bytes; the claim alone is refused.
    SBmp huge;
    huge.width = 0x7FFFFFFF;
    huge.height = 0x7FFFFFFF;
    huge.compression = 1;
    huge.bitCount = 8;
    huge.importantColours = 256;
    huge.table = pictures::RampTable(256);
    huge.pixels = {0, 1};
    ExpectRefused(huge.build(), "BM_IMAGE_TOO_LARGE");
}

// RLE8: runs, a literal with its filler byte, end of row, move, end of bitmap; pixels no code
// reaches stay black.
TEST(BmpReader, RunLengthEightDecodesEveryCode) {
    SBmp bmp;
    bmp.width = 6;
    bmp.height = 4;
    bmp.bitCount = 8;
    bmp.compression = 1;
    bmp.importantColours = 256;
    bmp.table = pictures::RampTable(256);
    bmp.pixels = {
        3, 7,              // row 0: three of index 7
        0, 3, 1, 2, 3, 0,  // literal 1, 2, 3 and a filler byte
        0, 0,              // end of row
        2, 9,              // row 1: two of index 9
        0, 2, 1, 1,        // move right 1, up 1: (3, 2)
        1, 4,              // one of index 4
        0, 1,              // end of bitmap
        6, 5,              // never reached
    };
    CImage image;
    ASSERT_TRUE(Read(bmp.build(), image));
    const int expected[4][6] = {{7, 7, 7, 1, 2, 3}, {9, 9, -1, -1, -1, -1}, {-1, -1, -1, 4, -1, -1},
                                {-1, -1, -1, -1, -1, -1}};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            const int i = expected[y][x];
            const Bytes want =
                i < 0 ? Bytes{0, 0, 0} : Bytes{uint8_t(i), uint8_t(2 * i), uint8_t(255 - i)};
            EXPECT_EQ(PixelOf(image, x, y), want) << x << "," << y;
        }
}

TEST(BmpReader, RunLengthFourAlternatesNibbles) {
    SBmp bmp;
    bmp.width = 8;
    bmp.height = 1;
    bmp.bitCount = 4;
    bmp.compression = 2;
    bmp.importantColours = 16;
    bmp.table = pictures::RampTable(16);
    bmp.pixels = {
        3, 0x12,           // 1, 2, 1
        0, 5, 0x34, 0x56, 0x70, 0,  // literal 3, 4, 5, 6, 7 (3 bytes) and a filler byte
        0, 1,
    };
    CImage image;
    ASSERT_TRUE(Read(bmp.build(), image));
    const int expected[8] = {1, 2, 1, 3, 4, 5, 6, 7};
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(image.pixel(x, 0)[0], expected[x]) << x;
}

TEST(BmpReader, RunLengthFaults) {
    struct Case {
        const char* what;
        Bytes codes;
        const char* text;  // null: read successfully
    } cases[] = {
        {"run past the row end", {5, 1}, "BM_DECOMPRESSION_PIXEL_OUT_OF_RANGE"},
        {"literal past the row end", {0, 5, 1, 2, 3, 4, 5, 0}, "BM_DECOMPRESSION_PIXEL_OUT_OF_RANGE"},
        {"rows past the top", {0, 0, 0, 0, 1, 1}, "BM_DECOMPRESSION_PIXEL_OUT_OF_RANGE"},
        {"move outside, then write", {0, 2, 0, 200, 1, 1}, "BM_DECOMPRESSION_PIXEL_OUT_OF_RANGE"},
        {"end inside a pair", {2, 1, 3}, "BM_UNEXPECTED_DECOMPRESSION_EOF"},
        {"end inside a move", {0, 2, 1}, "BM_UNEXPECTED_DECOMPRESSION_EOF"},
        {"end inside a literal", {0, 4, 1, 2}, "BM_UNEXPECTED_DECOMPRESSION_EOF"},
        {"end between pairs", {2, 1}, nullptr},
        {"move outside without writing", {2, 1, 0, 2, 255, 255, 0, 1}, nullptr},
        {"missing last filler byte", {0, 3, 1, 2, 3}, nullptr},
    };
    for (const Case& c : cases) {
        SBmp bmp;
        bmp.width = 4;
        bmp.height = 2;
        bmp.bitCount = 8;
        bmp.compression = 1;
        bmp.importantColours = 256;
        bmp.table = pictures::RampTable(256);
        bmp.pixels = c.codes;
        SCOPED_TRACE(c.what);
        if (c.text) {
            ExpectRefused(bmp.build(), c.text);
        } else {
            CImage image;
            EXPECT_TRUE(Read(bmp.build(), image));
            EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{1, 2, 254}));
        }
    }
}

TEST(BmpReader, FilesAreReadFromDisk) {
    testsupport::TempDir dir;
    SBmp bmp;
    bmp.pixels = {1, 2, 3, 0};
    testsupport::WriteBytes(dir.file("one.bmp"), bmp.build());
    CImage* image = NewImageFromBmp(dir.file("one.bmp"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelOf(*image, 0, 0), (Bytes{3, 2, 1}));
    delete image;

    EXPECT_EQ(NewImageFromBmp(dir.file("missing.bmp")), nullptr);
    EXPECT_EQ(BmpErrorText(), "BM_FILE_IO_ERROR");
    CImage untouched;
    EXPECT_FALSE(ReadBmp(dir.path().string(), untouched));  // a directory
    EXPECT_EQ(BmpStatus(), BmpFileIoError);
}

TEST(BmpReader, StatusTexts) {
    const std::pair<int, const char*> texts[] = {
        {1, "BM_FILE_IO_ERROR"}, {-1, "BM_MAGIC_BYTES_MISMATCH"}, {-2, "BM_SIZE_MISMATCH"},
        {-3, "BM_HEADER_SIZE_MISMATCH"}, {-4, "BM_UNSUPPORTED_COMPRESSION"},
        {-5, "BM_DATA_OFFSET_MISMATCH"}, {-6, "BM_DATA_SIZE_MISMATCH"},
        {-7, "BM_BITCOUNT_NOT_SUPPORTED"}, {-8, "BM_COLOR_TABLE_INSUFFICIENT"},
        {-9, "BM_DECOMPRESSION_PIXEL_OUT_OF_RANGE"}, {-10, "BM_UNEXPECTED_DECOMPRESSION_EOF"},
        {-11, "BM_NEGATIVE_HEIGHT"}, {-12, "BM_IMAGE_TOO_LARGE"},
        {0, "no error or undefined error"}, {2, "no error or undefined error"},
        {-13, "no error or undefined error"},
    };
    for (const auto& [code, text] : texts) {
        SetBmpStatus(code);
        EXPECT_EQ(BmpErrorText(), text);
    }
}

}  // namespace
