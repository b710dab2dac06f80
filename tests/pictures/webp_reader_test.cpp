// The WebP adapter: lossy, lossless and alpha pictures against libwebp's encoder and against
// ImageMagick's own decode, row order, and refusals of broken or oversized files.
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstdlib>
#include <vector>

#include "pictures/image_loader.h"
#include "pictures/image_loader_limits.h"
#include "pictures/picture_bytes.h"
#include "pictures/webp_reader.h"
#include "support/image_magick.h"
#include "support/temp_dir.h"

using pictures::Bytes;

namespace {

// Exercises WebP reading both straight from memory and through LoadImageFile on a path. Pattern
// makes the source pixels, EncodeLossless or Animated turns them into file bytes, and TopDownRgba
// puts a decoded buffer back into source order so the two can be compared byte for byte. The
// status and error text are fetched by calls that take no argument, so they are checked right
// after the load they describe, before another load runs.
bool Read(const Bytes& file, CImage& image) { return ReadWebpMemory(file.data(), file.size(), image); }

// A picture with a different colour in every pixel and, when `alpha`, a varying alpha: rows
// from the top, RGBA.
Bytes Pattern(int width, int height) {
    Bytes rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Both sides must be at least 2, or the division is by zero. With width 19, column 1
            // gives 255 / 18 = 14 and column 18 gives 255.
            rgba.push_back(uint8_t(x * 255 / (width - 1)));
            rgba.push_back(uint8_t(y * 255 / (height - 1)));
            rgba.push_back(uint8_t((x * 7 + y * 13) & 0xFF));
            // In the 19 x 11 picture x + y reaches 28, so alpha goes from 255 down to 115 and
            // never to 0. That matters because libwebp's simple lossless call may change the
            // colour under fully transparent pixels, which would break the exact comparison.
            rgba.push_back(uint8_t(255 - ((x + y) * 5 & 0xFF)));
        }
    return rgba;
}

Bytes EncodeLossless(const Bytes& rgba, int width, int height, bool alpha) {
    uint8_t* out = nullptr;
    size_t size = 0;
    if (alpha) {
        size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
    } else {
        Bytes rgb;
        // Copies three of every four bytes, dropping alpha, so the encoder gets a picture that has
        // none.
        for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
        size = WebPEncodeLosslessRGB(rgb.data(), width, height, width * 3, &out);
    }
    // A failed encode returns size 0, which gives an empty file here. The bytes are copied before
    // libwebp's own buffer is released.
    Bytes file(out, out + size);
    WebPFree(out);
    return file;
}

// The buffer's pixels as RGBA rows from the top (alpha 255 for a 3-channel buffer), the layout
// ImageMagick's "rgba:" output has.
Bytes TopDownRgba(const CImage& image) {
    Bytes out;
    // The test and decrement in one step lets an unsigned y run from height - 1 down to 0 without
    // wrapping; a height of 0 gives no rows.
    for (uint32_t y = image.height; y-- > 0;)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            out.insert(out.end(), p, p + 3);
            out.push_back(image.channels == 4 ? p[3] : 255);
        }
    return out;
}

TEST(WebpReader, LosslessPicturesKeepEveryPixelWithTheBottomRowFirst) {
    const int width = 19, height = 11;
    const Bytes rgba = Pattern(width, height);
    for (bool alpha : {false, true}) {
        CImage image;
        ASSERT_TRUE(Read(EncodeLossless(rgba, width, height, alpha), image)) << WebpErrorText();
        EXPECT_EQ(image.width, uint32_t(width));
        EXPECT_EQ(image.height, uint32_t(height));
        EXPECT_EQ(image.channels, alpha ? 4 : 3);
        Bytes expected = rgba;
        // The file was encoded without alpha, so the source's varying alpha is replaced by the 255
        // that TopDownRgba fills in.
        if (!alpha)
            for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
        EXPECT_EQ(TopDownRgba(image), expected) << "alpha " << alpha;
        EXPECT_EQ(WebpStatus(), WebpOk);
    }
}

// Pictures ImageMagick writes in each kind of WebP read exactly as ImageMagick decodes them.
TEST(WebpReader, AgreesWithImageMagickOnLossyLosslessAndAlpha) {
    // Must stand in the test body itself, since GTEST_SKIP returns from the function it is used
    // in.
    SKIP_WITHOUT_IMAGEMAGICK();
    testsupport::TempDir dir;
    const int width = 33, height = 21;
    const Bytes rgba = Pattern(width, height);
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y)
        rows.emplace_back(rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4);
    testsupport::WriteBytes(dir.file("source.png"),
                            pictures::EncodePng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows));
    // The source PNG has alpha, so the cases meant to give three channels turn it off explicitly;
    // the others keep it and give four.
    const struct {
        const char* name;
        const char* options;
        int channels;
    } cases[] = {
        {"lossy", "-alpha off -quality 75", 3},
        {"lossy_alpha", "-quality 60", 4},
        {"lossless", "-alpha off -define webp:lossless=true", 3},
        {"lossless_alpha", "-define webp:lossless=true", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string webp = dir.file(std::string(c.name) + ".webp");
        const std::string raw = dir.file(std::string(c.name) + ".rgba");
        ASSERT_TRUE(testsupport::RunConvert(testsupport::Quoted(dir.file("source.png")) + " " + c.options +
                                            " " + testsupport::Quoted(webp)));
        // ImageMagick decodes the same WebP file, so lossy damage is on both sides and only the
        // decoders are compared. A depth of 8 gives one byte per sample: 33 * 21 * 4 = 2772 bytes.
        ASSERT_TRUE(testsupport::RunConvert(testsupport::Quoted(webp) + " -depth 8 rgba:" + testsupport::Quoted(raw)));
        CImage image;
        ASSERT_TRUE(LoadImageFile(webp, nullptr, image)) << ImageLoadErrorText();
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(TopDownRgba(image), testsupport::ReadBytes(raw));
    }
}

TEST(WebpReader, RefusesBrokenFilesAndLeavesTheBufferAlone) {
    const Bytes good = EncodeLossless(Pattern(8, 8), 8, 8, true);
    Bytes cut(good.begin(), good.begin() + good.size() / 2);
    Bytes body = good;
    // Starts past the RIFF header (12 bytes), the chunk header (8) and the lossless signature and
    // dimensions (5), 25 in all. The file is still recognised as WebP and fails only in decoding.
    for (size_t i = 40; i < body.size(); i += 3) body[i] ^= 0x5A;
    Bytes header = good;
    header[0] = 'X';
    const struct {
        const char* name;
        Bytes file;
        int status;
    } cases[] = {
        {"empty", {}, WebpNotWebp},
        {"not a RIFF file", header, WebpNotWebp},
        {"cut in half", cut, WebpDecodeFailed},
        {"scrambled data", body, WebpDecodeFailed},
    };
    for (const auto& c : cases) {
        // A filled one-pixel picture makes any change by a failed read visible, in the size or in
        // the marker byte.
        CImage image(1, 1, 3);
        image.data[0] = 77;
        EXPECT_FALSE(Read(c.file, image)) << c.name;
        EXPECT_EQ(WebpStatus(), c.status) << c.name;
        EXPECT_FALSE(WebpErrorText().empty()) << c.name;
        EXPECT_EQ(image.width, 1u) << c.name;
        EXPECT_EQ(image.data[0], 77) << c.name;
    }
}

TEST(WebpReader, ASizeBeyondTheLimitIsRefusedBeforeDecoding) {
    const Bytes file = EncodeLossless(Pattern(64, 64), 64, 64, false);
    // One byte less than the 64 * 64 * 3 = 12288 bytes the decoded picture takes.
    SetPictureByteLimit(64 * 64 * 3 - 1);
    CImage image;
    EXPECT_FALSE(Read(file, image));
    EXPECT_EQ(WebpStatus(), WebpImageTooLarge);
    EXPECT_EQ(WebpErrorText(), "WEBP_IMAGE_TOO_LARGE");
    // The limit outlives this test, so it is reset here. The checks above are EXPECT, not ASSERT,
    // so this line is reached even when one fails.
    SetPictureByteLimit(0);
    EXPECT_TRUE(Read(file, image));
}

TEST(WebpReader, TheRegistryReadsWebpByExtensionAndByProbing) {
    testsupport::TempDir dir;
    const Bytes file = EncodeLossless(Pattern(4, 4), 4, 4, true);
    // The mixed-case name tests that case is ignored, and the bare one leaves only the content to
    // recognise the format by.
    for (const char* name : {"a.webp", "b.WebP", "noextension"}) {
        testsupport::WriteBytes(dir.file(name), file);
        CImage image;
        ASSERT_TRUE(LoadImageFile(dir.file(name), nullptr, image)) << name << ": " << ImageLoadErrorText();
        EXPECT_EQ(image.channels, 4) << name;
    }
    // Thirty bytes of value 1: the extension picks the WebP reader, whose own reason must then
    // come through the loader.
    testsupport::WriteBytes(dir.file("bad.webp"), Bytes(30, 1));
    CImage image;
    EXPECT_FALSE(LoadImageFile(dir.file("bad.webp"), nullptr, image));
    EXPECT_EQ(ImageLoadStatus(), ImageLoadReaderFailed);
    EXPECT_EQ(ImageLoadErrorText(), "WEBP_NOT_WEBP");
}

// An animated file: a VP8X header with the animation flag, ANIM, and one ANMF frame holding a
// still lossless picture. libwebp's still decoder would refuse it as "unsupported feature"; the
// reader says what it is before decoding anything.
Bytes Animated(const Bytes& still, uint32_t side) {
    using pictures::Put32;
    // Low byte first, as RIFF numbers are: 7 becomes 07 00 00.
    const auto put24 = [](Bytes& b, uint32_t v) {
        for (int i = 0; i < 3; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    // Skips "RIFF", the file size and "WEBP", 12 bytes together.
    const Bytes frame(still.begin() + 12, still.end());  // the VP8L chunk of the still file
    Bytes body = {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
    // The payload is 4 bytes of flags and two 3-byte dimensions.
    Put32(body, 10);
    body.insert(body.end(), {0x12, 0, 0, 0});  // animation and alpha
    // WebP stores canvas and frame sides less one, so 8 is written as 7.
    put24(body, side - 1);
    put24(body, side - 1);
    body.insert(body.end(), {'A', 'N', 'I', 'M'});
    Put32(body, 6);
    body.insert(body.end(), {0, 0, 0, 0, 0, 0});
    body.insert(body.end(), {'A', 'N', 'M', 'F'});
    // Five 3-byte fields and one flag byte make the 16 that precede the picture chunk: x, y,
    // width, height and duration.
    Put32(body, uint32_t(16 + frame.size()));
    put24(body, 0);
    put24(body, 0);
    put24(body, side - 1);
    put24(body, side - 1);
    put24(body, 100);
    body.push_back(0);
    body.insert(body.end(), frame.begin(), frame.end());
    Bytes file = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows the size field, "WEBP" included, so it is exactly the
    // body's length.
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(WebpReader, AnAnimatedFileIsRefusedWithItsOwnReason) {
    const Bytes file = Animated(EncodeLossless(Pattern(8, 8), 8, 8, true), 8);
    CImage image;
    EXPECT_FALSE(Read(file, image));
    EXPECT_EQ(WebpStatus(), WebpNotSupported);
    EXPECT_EQ(WebpErrorText(), "WebP: animated pictures are not supported (only still ones)");
    // The refusal comes before any pixel buffer is allocated.
    EXPECT_EQ(image.data, nullptr);

    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.file("moving.webp"), file);
    EXPECT_FALSE(LoadImageFile(dir.file("moving.webp"), nullptr, image));
    EXPECT_EQ(ImageLoadErrorText(), "WebP: animated pictures are not supported (only still ones)");
}

}  // namespace

