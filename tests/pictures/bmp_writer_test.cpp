// The bitmap writer: layout of the written file, channel handling, and failures.
#include <gtest/gtest.h>

#include "pictures/bmp_reader.h"
#include "pictures/bmp_writer.h"
#include "list/byte_reader.h"
#include "pictures/picture_bytes.h"
#include "support/temp_dir.h"

using pictures::Bytes;
using pictures::PixelOf;

namespace {

// The 70 bytes are a 14-byte file header, a 40-byte info header and 16 bytes of pixels: a row of 2
// x 3 = 6 bytes is padded to 8, times two rows. The bytes are checked raw, so a mistake that
// reader and writer share cannot cancel out here.
TEST(BmpWriter, TwoByTwoPictureMakesA70ByteFile) {
    testsupport::TempDir dir;
    CImage image(2, 2, 3);
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6,     // bottom row
                              7, 8, 9, 10, 11, 12};  // top row
    image.fill(pixels);
    ASSERT_TRUE(SaveBmp(image, dir.file("two.bmp")));
    EXPECT_EQ(BmpStatus(), BmpOk);

    const Bytes file = testsupport::ReadBytes(dir.file("two.bmp"));
    ASSERT_EQ(file.size(), 70u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    const struct {
        size_t at;
        uint32_t value;
        const char* field;
    } fields[] = {
        {2, 70, "file size"},     {6, 0, "reserved"},      {10, 54, "data offset"},
        {14, 40, "header size"},  {18, 2, "width"},        {22, 2, "height"},
        {34, 16, "image size"},   {38, 1024, "x density"}, {42, 1024, "y density"},
        {46, 0, "colours used"},  {50, 0, "important"},
    };
    // Each entry is read as four little-endian bytes, so offset 6 covers both 16-bit reserved
    // fields at once. Planes and bit count are 16 bits wide and need their own checks below.
    for (const auto& f : fields) EXPECT_EQ(GetU32le(&file[f.at]), f.value) << f.field;
    EXPECT_EQ(GetU16le(&file[26]), 1) << "planes";
    EXPECT_EQ(GetU16le(&file[28]), 24) << "bit count";
    EXPECT_EQ(GetU32le(&file[30]), 0u) << "compression";
    // Rows of 8 bytes: 6 of blue-green-red pixels, 2 zero fillers; the bottom row first.
    const Bytes data(file.begin() + 54, file.end());
    EXPECT_EQ(data, (Bytes{3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}));
}

TEST(BmpWriter, ChannelCountsBecomeThreeChannels) {
    struct Case {
        uint8_t channels;
        Bytes pixel;
        Bytes readBack;
    } cases[] = {
        {1, {90}, {90, 90, 90}},                 // grey
        {2, {90, 33}, {90, 33, 33}},             // the last channel repeats
        {3, {10, 20, 30}, {10, 20, 30}},
        {4, {10, 20, 30, 200}, {10, 20, 30}},    // alpha dropped
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        CImage image(3, 1, c.channels);
        // setPixel gets a bare pointer, so a case's pixel must hold as many bytes as its channel
        // count.
        for (uint32_t x = 0; x < 3; ++x) image.setPixel(x, 0, c.pixel.data());
        const std::string path = dir.file("c" + std::to_string(c.channels) + ".bmp");
        ASSERT_TRUE(SaveBmp(image, path));
        CImage back;
        ASSERT_TRUE(ReadBmp(path, back));
        ASSERT_EQ(back.channels, 3);
        // The cast prints the count as a number; a uint8_t would be streamed as a character.
        for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(back, x, 0), c.readBack) << int(c.channels);
        // The source buffer is not changed by the writer.
        EXPECT_EQ(PixelOf(image, 0, 0), c.pixel);
    }
}

// The widths reach every amount of row padding: 1 pixel is 3 bytes plus 1 filler, 2 need 2, 3 need
// 3 and 4 need none.
TEST(BmpWriter, RoundTripKeepsEveryPixelAndRowOrder) {
    testsupport::TempDir dir;
    for (uint32_t width : {1u, 2u, 3u, 4u, 5u, 17u}) {
        CImage image(width, 3, 3);
        // 37 is odd, so the wrapped values repeat only after 256 bytes. The largest picture has 17
        // x 3 x 3 = 153, so no two of its bytes are equal and any swap shows.
        for (uint64_t i = 0; i < image.byteSize(); ++i) image.data[i] = uint8_t(i * 37 + width);
        const std::string path = dir.file("w" + std::to_string(width) + ".bmp");
        ASSERT_TRUE(SaveBmp(image, path));
        // The integer division rounds a row up to a multiple of 4: width 5 gives 15 bytes, (15 +
        // 3) / 4 * 4 = 16, and a file of 54 + 48 = 102.
        EXPECT_EQ(testsupport::ReadBytes(path).size(), 54 + ((width * 3 + 3) / 4 * 4) * 3);
        CImage back;
        ASSERT_TRUE(ReadBmp(path, back));
        ASSERT_EQ(back.byteSize(), image.byteSize());
        EXPECT_EQ(Bytes(back.data, back.data + back.byteSize()),
                  Bytes(image.data, image.data + image.byteSize()));
    }
}

// Two paths that cannot be opened for writing: one whose parent folders do not exist, and one that
// is itself a folder.
TEST(BmpWriter, UncreatableFileFailsWithIoError) {
    testsupport::TempDir dir;
    CImage image(1, 1, 3);
    image.data[0] = image.data[1] = image.data[2] = 0;
    EXPECT_FALSE(SaveBmp(image, dir.file("no/such/folder/x.bmp")));
    EXPECT_EQ(BmpErrorText(), "BM_FILE_IO_ERROR");
    EXPECT_FALSE(SaveBmp(image, dir.path().string()));
    EXPECT_EQ(BmpErrorText(), "BM_FILE_IO_ERROR");
}

TEST(BmpWriter, SizesABitmapCannotHoldAreRefused) {
    testsupport::TempDir dir;
    CImage huge;
    // This is 2^31, one more than the signed 32-bit width field of a bitmap can hold.
    huge.width = 0x80000000u;  // no pixels are allocated: the sizes are refused first
    huge.height = 1;
    EXPECT_FALSE(SaveBmp(huge, dir.file("huge.bmp")));
    EXPECT_EQ(BmpErrorText(), "BM_IMAGE_TOO_LARGE");
    huge.width = 0x10000;
    huge.height = 0x10000;  // 12 GiB of rows: more than the 32-bit size field can say
    EXPECT_FALSE(SaveBmp(huge, dir.file("huge.bmp")));
    EXPECT_EQ(BmpErrorText(), "BM_IMAGE_TOO_LARGE");
    // 4 x 4 passes both size limits, so this call gets as far as the check for absent pixels and
    // must fail there with a different error.
    huge.width = huge.height = 4;  // a size without pixels
    EXPECT_FALSE(SaveBmp(huge, dir.file("huge.bmp")));
    EXPECT_EQ(BmpErrorText(), "BM_DATA_SIZE_MISMATCH");
}

}  // namespace
