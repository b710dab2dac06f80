// The PNG adapter: channel layouts, row order, bit depths, and libpng errors turned into the
// system's exception.
#include <gtest/gtest.h>

#include <memory>

#include "pictures/image_loader_limits.h"
#include "pictures/png_reader.h"
#include "list/exception.h"
#include "pictures/picture_bytes.h"
#include "support/temp_dir.h"

using pictures::Bytes;
using pictures::EncodePng;
using pictures::PixelOf;

namespace {

bool Read(const Bytes& file, CImage& image) { return ReadPngMemory(file.data(), file.size(), image); }

// Reads `file` expecting libpng to fail; returns the exception's message and checks its origin.
std::string ExpectLibraryError(const Bytes& file) {
    // The marker value 77 shows whether a failed read touched the caller's image.
    CImage image(1, 1, 3);
    image.data[0] = 77;
    try {
        Read(file, image);
    } catch (CException* raw) {
        // The exception is thrown as a raw pointer, so the catcher has to delete it; the
        // unique_ptr does so on return.
        std::unique_ptr<CException> e(raw);
        EXPECT_EQ(e->fileName(), "pictures/png_reader");
        EXPECT_EQ(e->functionName(), "handleError");
        EXPECT_EQ(e->lineNumber(), 17);
        EXPECT_EQ(image.data[0], 77);
        // The status must still be readable after the exception has been caught, as callers go on
        // to check PngErrorText().
        EXPECT_EQ(PngStatus(), PngLibraryError);
        return e->text();
    }
    // Reached only when nothing was thrown. ASSERT macros need a void function, so this records
    // the failure and returns an empty text.
    ADD_FAILURE() << "no exception";
    return {};
}

TEST(PngReader, RgbaKeepsFourChannelsAndItsFirstRowBecomesTheLastRow) {
    // Three rows from the top: red, green, blue, each with its own alpha.
    const std::vector<Bytes> rows = {{255, 0, 0, 10, 255, 0, 0, 11},
                                     {0, 255, 0, 20, 0, 255, 0, 21},
                                     {0, 0, 255, 30, 0, 0, 255, 31}};
    CImage image;
    ASSERT_TRUE(Read(EncodePng(2, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows), image));
    EXPECT_EQ(PngStatus(), PngOk);
    EXPECT_EQ(PngErrorText(), "PNG_OK");
    ASSERT_EQ(image.channels, 4);
    ASSERT_EQ(image.height, 3u);
    // Row 0 of the image is the bottom one, so file row r lands at y = 2 - r: the red row, first
    // in the file, is found at y = 2.
    EXPECT_EQ(PixelOf(image, 1, 2), (Bytes{255, 0, 0, 11}));
    EXPECT_EQ(PixelOf(image, 0, 1), (Bytes{0, 255, 0, 20}));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{0, 0, 255, 30}));
}

TEST(PngReader, PaletteWithoutTransparencyGivesRgb) {
    const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}};
    // PNG packs the leftmost pixel into the highest bits. The indices 0, 1, 0, 1 are therefore
    // 0101 plus four padding bits at depth 1 (0x50), and 00 01 00 01 at depth 2 (0x11).
    for (int depth : {1, 2, 4, 8}) {
        // One row of indices 0, 1, 0, 1 (packed for depths below 8).
        const Bytes row = depth == 8 ? Bytes{0, 1, 0, 1}
                          : depth == 4 ? Bytes{0x01, 0x01}
                          : depth == 2 ? Bytes{0x11}
                                       : Bytes{0x50};
        CImage image;
        ASSERT_TRUE(Read(EncodePng(4, 1, PNG_COLOR_TYPE_PALETTE, depth, {row}, palette), image));
        ASSERT_EQ(image.channels, 3) << depth;
        EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{10, 20, 30})) << depth;
        EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{40, 50, 60})) << depth;
        EXPECT_EQ(PixelOf(image, 3, 0), (Bytes{40, 50, 60})) << depth;
    }
}

// Palette alpha: each entry's alpha from the chunk, entries past its end opaque, indices past
// the palette transparent black.
TEST(PngReader, PaletteTransparencyBecomesAlpha) {
    const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    for (int depth : {2, 8}) {
        // 0x1B is 00 01 10 11, the indices 0 to 3 at depth 2. The last pixel lies past the three
        // palette entries at both depths, so the loop checks the first three.
        const Bytes row = depth == 8 ? Bytes{0, 1, 2, 7} : Bytes{0x1B};
        CImage image;
        ASSERT_TRUE(Read(EncodePng(4, 1, PNG_COLOR_TYPE_PALETTE, depth, {row}, palette, {0, 128}), image));
        ASSERT_EQ(image.channels, 4) << depth;
        // The chunk holds just two alphas, 0 and 128; entry 2 has none and so reads as 255.
        EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{10, 20, 30, 0})) << depth;
        EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{40, 50, 60, 128})) << depth;
        EXPECT_EQ(PixelOf(image, 2, 0), (Bytes{70, 80, 90, 255})) << depth;
    }
    CImage pastPalette;
    ASSERT_TRUE(Read(EncodePng(4, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2, 7}}, palette, {0, 128}), pastPalette));
    // Index 7 is past both the palette and the alpha chunk. It must come out transparent, unlike
    // entry 2, which is past the chunk alone and opaque.
    EXPECT_EQ(PixelOf(pastPalette, 3, 0), (Bytes{0, 0, 0, 0}));
}

// A colour key: that colour transparent, every other opaque; grey gains a second channel, RGB
// a fourth. The key of a 16-bit picture compares the full samples.
TEST(PngReader, ColourKeyBecomesAlpha) {
    png_color_16 greyKey{};
    greyKey.gray = 7;
    CImage grey;
    // The empty lists and `false` stand for no palette, no palette alpha and no interlacing; the
    // key comes last.
    ASSERT_TRUE(Read(EncodePng(3, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 250, 8}}, {}, {}, false, &greyKey), grey));
    ASSERT_EQ(grey.channels, 2);
    EXPECT_EQ(PixelOf(grey, 0, 0), (Bytes{7, 0}));
    EXPECT_EQ(PixelOf(grey, 1, 0), (Bytes{250, 255}));
    EXPECT_EQ(PixelOf(grey, 2, 0), (Bytes{8, 255}));

    png_color_16 rgbKey{};
    rgbKey.red = 1, rgbKey.green = 2, rgbKey.blue = 3;
    CImage rgb;
    // The second pixel differs from the key in blue alone, so a match on red and green is not
    // enough.
    ASSERT_TRUE(Read(EncodePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 1, 2, 4}}, {}, {}, false, &rgbKey), rgb));
    ASSERT_EQ(rgb.channels, 4);
    EXPECT_EQ(PixelOf(rgb, 0, 0), (Bytes{1, 2, 3, 0}));
    EXPECT_EQ(PixelOf(rgb, 1, 0), (Bytes{1, 2, 4, 255}));

    png_color_16 deepKey{};
    deepKey.gray = 0x1234;
    CImage deep;
    // 0x1234 and 0x1235 both scale to 18 in 8 bits. Comparing after the reduction would make both
    // pixels transparent; only the first may be.
    ASSERT_TRUE(Read(EncodePng(2, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x12, 0x34, 0x12, 0x35}}, {}, {}, false, &deepKey), deep));
    ASSERT_EQ(deep.channels, 2);
    EXPECT_EQ(PixelOf(deep, 0, 0)[1], 0);
    EXPECT_EQ(PixelOf(deep, 1, 0)[1], 255);
}

TEST(PngReader, IndicesPastThePaletteReadAsBlack) {
    const std::vector<png_color> palette = {{10, 20, 30}};
    CImage image;
    // Without palette alpha the picture stays RGB, so index 200 can give black but not
    // transparency.
    ASSERT_TRUE(Read(EncodePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 200}}, palette), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{10, 20, 30}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{0, 0, 0}));
}

TEST(PngReader, GreyAndGreyAlphaKeepTheirChannels) {
    CImage grey;
    ASSERT_TRUE(Read(EncodePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 250}}), grey));
    ASSERT_EQ(grey.channels, 1);
    EXPECT_EQ(PixelOf(grey, 1, 0), (Bytes{250}));
    CImage greyAlpha;
    ASSERT_TRUE(Read(EncodePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{7, 99}}), greyAlpha));
    ASSERT_EQ(greyAlpha.channels, 2);
    EXPECT_EQ(PixelOf(greyAlpha, 0, 0), (Bytes{7, 99}));
}

// Samples of other depths are brought to 8 bits so that every valid PNG loads.
TEST(PngReader, OtherBitDepthsBecomeEightBits) {
    // `row` holds the packed bytes of four pixels, and `first` and `last` are pixels 0 and 3 after
    // conversion. Low depths stretch to the full range: at depth 4 the step is 255 / 15 = 17, so
    // the sample 1 in 0x1F becomes 17. At depth 16, 0x1234 / 257 = 18.1 gives 18.
    const struct {
        int colourType, depth;
        Bytes row;
        Bytes first, last;
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, {0x80}, {255}, {0}},
        {PNG_COLOR_TYPE_GRAY, 2, {0x1B}, {0}, {255}},  // 0, 1, 2, 3 -> 0, 85, 170, 255
        {PNG_COLOR_TYPE_GRAY, 4, {0x1F, 0x00}, {17}, {0}},
        {PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xFF, 0xFF, 0, 0x80, 0, 0x7F}, {18}, {0}},
        {PNG_COLOR_TYPE_RGB,
         16,
         {0xFF, 0xFF, 0x80, 0x80, 0x00, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {255, 128, 1},
         {0, 0, 0}},
    };
    for (const auto& c : cases) {
        CImage image;
        ASSERT_TRUE(Read(EncodePng(4, 1, c.colourType, c.depth, {c.row}), image)) << c.depth;
        EXPECT_EQ(PixelOf(image, 0, 0), c.first) << c.depth;
        EXPECT_EQ(PixelOf(image, 3, 0), c.last) << c.depth;
    }
    // 16-bit samples are scaled with rounding: 0x0080 / 257 = 0.498 gives 0, 0x0081 gives 1.
    CImage sixteen;
    ASSERT_TRUE(Read(
        EncodePng(3, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x00, 0x80, 0x00, 0x81, 0x80, 0x80}}), sixteen));
    EXPECT_EQ(PixelOf(sixteen, 0, 0), (Bytes{0}));
    EXPECT_EQ(PixelOf(sixteen, 1, 0), (Bytes{1}));
    EXPECT_EQ(PixelOf(sixteen, 2, 0), (Bytes{128}));
}

TEST(PngReader, InterlacedPicturesMatchTheirPlainForm) {
    std::vector<Bytes> rows;
    // 11x9 is not a multiple of the 8x8 block that PNG interlacing works in, so the passes also
    // have to handle partly filled blocks at the edges.
    for (int y = 0; y < 9; ++y) {
        Bytes r;
        for (int x = 0; x < 11; ++x)
            r.insert(r.end(), {uint8_t(x * 20), uint8_t(y * 25), uint8_t(x * y)});
        rows.push_back(r);
    }
    CImage plain, interlaced;
    ASSERT_TRUE(Read(EncodePng(11, 9, PNG_COLOR_TYPE_RGB, 8, rows), plain));
    ASSERT_TRUE(Read(EncodePng(11, 9, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}, true), interlaced));
    // Equal sizes are required first, since the byte comparison is about matching layouts.
    ASSERT_EQ(plain.byteSize(), interlaced.byteSize());
    EXPECT_EQ(Bytes(plain.data, plain.data + plain.byteSize()),
              Bytes(interlaced.data, interlaced.data + interlaced.byteSize()));
    // A fixed point, so that two equally wrong decodes do not pass: y = 0 is file row 8, giving 10
    // * 20 = 200, 8 * 25 = 200 and 10 * 8 = 80.
    EXPECT_EQ(PixelOf(plain, 10, 0), (Bytes{200, 200, 80}));
}

TEST(PngReader, FileCutInTheMiddleRaisesTheCriticalError) {
    std::vector<Bytes> rows(64, Bytes(64 * 3));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t i = 0; i < rows[y].size(); ++i) rows[y][i] = uint8_t(i * 7 + y * 13);
    Bytes file = EncodePng(64, 64, PNG_COLOR_TYPE_RGB, 8, rows);
    // The signature and header at the start stay intact, so the failure comes from the data
    // running out.
    file.resize(file.size() / 2);
    // The exception carries this general text, while libpng's specific message is kept in
    // PngErrorText().
    EXPECT_EQ(ExpectLibraryError(file), "critical png-error");
    // libpng's own words for running out of data.
    EXPECT_EQ(PngErrorText(), "Read Error");
}

TEST(PngReader, LibraryMessagesReachTheErrorText) {
    const Bytes valid = EncodePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{1}});
    Bytes badSignature = valid;
    // Replaces the "P" of the signature's "PNG".
    badSignature[1] = 'Q';
    ExpectLibraryError(badSignature);
    EXPECT_EQ(PngErrorText(), "Not a PNG file");

    Bytes badHeaderCrc = valid;
    // The offset is 8 signature bytes, 8 bytes of chunk length and type, then 13 bytes of header
    // data: byte 29. Flipping all its bits is certain to break the checksum.
    badHeaderCrc[8 + 8 + 13] ^= 0xFF;  // the IHDR chunk's CRC
    ExpectLibraryError(badHeaderCrc);
    EXPECT_EQ(PngErrorText(), "IHDR: CRC error");

    // Empty input must also end in a library error; the wording is left open.
    ExpectLibraryError({});
    EXPECT_FALSE(PngErrorText().empty());
}

TEST(PngReader, PicturesBeyondTheLimitAreRefusedWithAStatus) {
    // The limit is global and counts decoded bytes. 2 * 2 * 3 = 12 exceeds 11 and is refused,
    // while 11 * 1 * 1 = 11 just fits, so the limit itself is still allowed.
    SetPictureByteLimit(11);
    CImage image;
    // Being too large is reported by a false return and a status, not by the exception that libpng
    // errors raise.
    EXPECT_FALSE(Read(EncodePng(2, 2, PNG_COLOR_TYPE_RGB, 8, {Bytes(6), Bytes(6)}), image));
    EXPECT_EQ(PngStatus(), PngImageTooLarge);
    EXPECT_EQ(PngErrorText(), "PNG_IMAGE_TOO_LARGE");
    EXPECT_TRUE(Read(EncodePng(11, 1, PNG_COLOR_TYPE_GRAY, 8, {Bytes(11)}), image));
    // Later tests must not run under the 11-byte limit. The checks above are EXPECTs, which do not
    // return early, so a failing one still reaches this reset.
    SetPictureByteLimit(0);
}

TEST(PngReader, FilesAreReadFromDisk) {
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.file("a.png"), EncodePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}}));
    CImage image;
    ASSERT_TRUE(ReadPng(dir.file("a.png"), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{1, 2, 3}));
    // b.png was never written. A file that cannot be opened gives false and a status text, with no
    // exception.
    EXPECT_FALSE(ReadPng(dir.file("b.png"), image));
    EXPECT_EQ(PngErrorText(), "PNG_FILE_IO_ERROR");
}

}  // namespace
