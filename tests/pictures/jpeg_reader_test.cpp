// The JPEG adapter: colour spaces, row order, and libjpeg errors returned as a status.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pictures/image_loader_limits.h"
#include "pictures/jpeg_reader.h"
#include "pictures/picture_bytes.h"
#include "support/temp_dir.h"

using pictures::Bytes;
using pictures::EncodeJpeg;
using pictures::PixelOf;

namespace {

bool Read(const Bytes& file, CImage& image) { return ReadJpegMemory(file.data(), file.size(), image); }

// Rows from the top: every pixel of the upper half is `top`, of the lower half `bottom`.
std::vector<Bytes> Halves(uint32_t width, uint32_t height, const Bytes& top, const Bytes& bottom) {
    std::vector<Bytes> rows;
    for (uint32_t y = 0; y < height; ++y) {
        const Bytes& pixel = y < height / 2 ? top : bottom;
        Bytes r;
        for (uint32_t x = 0; x < width; ++x) r.insert(r.end(), pixel.begin(), pixel.end());
        rows.push_back(r);
    }
    return rows;
}

void ExpectNear(const Bytes& actual, const Bytes& expected, int tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_LE(std::abs(int(actual[i]) - int(expected[i])), tolerance) << "channel " << i;
}

TEST(JpegReader, ColourPictureRowsAreTurnedBottomUp) {
    CImage image;
    ASSERT_TRUE(Read(EncodeJpeg(16, 16, 3, Halves(16, 16, {250, 10, 10}, {10, 10, 250})), image));
    EXPECT_EQ(JpegStatus(), JpegOk);
    EXPECT_EQ(JpegErrorText(), "JPEG_OK");
    ASSERT_EQ(image.channels, 3);
    ASSERT_EQ(image.width, 16u);
    ASSERT_EQ(image.height, 16u);
    ExpectNear(PixelOf(image, 3, 0), {10, 10, 250}, 4);   // bottom row: the picture's last row
    ExpectNear(PixelOf(image, 3, 15), {250, 10, 10}, 4);  // top row
}

TEST(JpegReader, GreyPictureGivesThreeEqualChannels) {
    CImage image;
    ASSERT_TRUE(Read(EncodeJpeg(16, 16, 1, Halves(16, 16, {200}, {40})), image));
    ASSERT_EQ(image.channels, 3);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const uint8_t* p = image.pixel(x, y);
            ASSERT_EQ(p[0], p[1]);
            ASSERT_EQ(p[0], p[2]);
        }
    ExpectNear(PixelOf(image, 0, 0), {40, 40, 40}, 2);
    ExpectNear(PixelOf(image, 0, 15), {200, 200, 200}, 2);
}

// Inverted inks as Adobe software stores them: R = C x K / 255 and so on.
TEST(JpegReader, CmykIsConvertedToRgb) {
    CImage image;
    ASSERT_TRUE(
        Read(EncodeJpeg(8, 8, 4, Halves(8, 8, {255, 0, 128, 200}, {255, 255, 255, 255})), image));
    ASSERT_EQ(image.channels, 3);
    ExpectNear(PixelOf(image, 0, 7), {200, 0, 100}, 3);
    ExpectNear(PixelOf(image, 0, 0), {255, 255, 255}, 3);
}

TEST(JpegReader, TextFileFailsWithTheLibraryMessage) {
    const std::string text = "this is plain text, not a picture\n";
    CImage image(1, 1, 3);
    image.data[0] = 77;
    EXPECT_FALSE(Read(Bytes(text.begin(), text.end()), image));
    EXPECT_EQ(JpegStatus(), JpegLibraryError);
    // libjpeg's message for a missing start-of-image marker names the first two bytes.
    EXPECT_EQ(JpegErrorText(), "Not a JPEG file: starts with 0x74 0x68");
    EXPECT_EQ(image.data[0], 77);

    EXPECT_FALSE(Read({}, image));
    EXPECT_EQ(JpegStatus(), JpegLibraryError);
    EXPECT_FALSE(JpegErrorText().empty());
}

TEST(JpegReader, CutShortDataStillDecodes) {
    // libjpeg completes a truncated scan with grey and warns; warnings do not fail a read.
    std::vector<Bytes> rows;
    for (uint32_t y = 0; y < 64; ++y) {
        Bytes r;
        for (uint32_t x = 0; x < 64 * 3; ++x) r.push_back(uint8_t((x * 7919 + y * 104729) >> 3));
        rows.push_back(r);
    }
    Bytes file = EncodeJpeg(64, 64, 3, rows);
    ASSERT_GT(file.size(), 4000u);  // the scan, not the headers, makes up most of the file
    file.resize(file.size() * 2 / 3);
    CImage image;
    EXPECT_TRUE(Read(file, image)) << JpegErrorText();
    EXPECT_EQ(image.width, 64u);
}

TEST(JpegReader, DamagedHeadersFail) {
    Bytes file = EncodeJpeg(8, 8, 3, Halves(8, 8, {1, 2, 3}, {4, 5, 6}));
    for (size_t cut : {size_t(2), size_t(20), size_t(100)}) {
        Bytes head(file.begin(), file.begin() + long(cut));
        CImage image;
        EXPECT_FALSE(Read(head, image)) << cut;
        EXPECT_EQ(JpegStatus(), JpegLibraryError) << cut;
    }
}

TEST(JpegReader, PicturesBeyondTheLimitAreRefused) {
    const Bytes file = EncodeJpeg(8, 8, 3, Halves(8, 8, {1, 2, 3}, {4, 5, 6}));
    SetPictureByteLimit(8 * 8 * 3 - 1);
    CImage image;
    EXPECT_FALSE(Read(file, image));
    EXPECT_EQ(JpegErrorText(), "JPEG_IMAGE_TOO_LARGE");
    SetPictureByteLimit(8 * 8 * 3);
    EXPECT_TRUE(Read(file, image));
    SetPictureByteLimit(0);
}

TEST(JpegReader, FilesAreReadFromDisk) {
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.file("a.jpg"), EncodeJpeg(8, 8, 1, Halves(8, 8, {9}, {9})));
    CImage image;
    ASSERT_TRUE(ReadJpeg(dir.file("a.jpg"), image));
    EXPECT_FALSE(ReadJpeg(dir.file("b.jpg"), image));
    EXPECT_EQ(JpegErrorText(), "JPEG_FILE_IO_ERROR");
}

}  // namespace
