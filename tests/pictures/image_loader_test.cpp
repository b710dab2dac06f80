// The loader registry (choice of reader by extension, statuses and texts) and the alpha
// companion beside an imported picture.
#include <gtest/gtest.h>

#include <memory>

#include "pictures/bmp_reader.h"
#include "pictures/image_loader.h"
#include "pictures/image_loader_companion.h"
#include "pictures/tga_reader.h"
#include "list/exception.h"
#include "pictures/picture_bytes.h"
#include "support/temp_dir.h"

using pictures::Bytes;
using pictures::PixelOf;

namespace {

// Writes tiny encoded pictures into a temporary directory, loads them back through the registry,
// and checks the pixels, the status and the status text. ImageLoadStatus and ImageLoadErrorText
// take no arguments and describe the latest registry load, so they must be read before the next
// load. The last tests cover the companion loader, which reports through its own failure string
// instead.
Bytes SmallBmp(uint8_t red) {
    pictures::SBmp bmp;
    bmp.width = 2;
    // One row of two blue, green, red pixels takes 6 bytes, and two zeros pad it to the 8 bytes a
    // bitmap row needs.
    bmp.pixels = {0, 0, red, 0, 0, red, 0, 0};
    return bmp.build();
}
Bytes SmallTga() {
    pictures::STga t;
    // A 1 x 1 picture stored blue, green, red, so it loads with 3 as its first byte.
    t.data = {1, 2, 3};
    return t.build();
}
Bytes SmallPng() { return pictures::EncodePng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{1, 2, 3, 4}}); }
// The source is grey, but the reader expands it to three equal channels, hence the 3 channels
// expected below.
Bytes SmallJpeg() { return pictures::EncodeJpeg(8, 8, 1, std::vector<Bytes>(8, Bytes(8, 100))); }

TEST(ImageLoader, TableOrder) {
    const char* expected[] = {"bmp", "jpg", "jpeg", "png", "tga", "dds", "webp"};
    for (size_t i = 0; i < ImageLoaderCount; ++i) EXPECT_STREQ(ImageLoaders[i].extension, expected[i]);
    // "jpg" and "jpeg" are two table entries sharing one read function.
    EXPECT_EQ(ImageLoaders[1].read, ImageLoaders[2].read);
}

TEST(ImageLoader, ExtensionPicksTheReaderWithoutRegardToCase) {
    testsupport::TempDir dir;
    const struct {
        const char* name;
        Bytes bytes;
        uint8_t channels;
    } cases[] = {
        {"photo.PNG", SmallPng(), 4}, {"photo.png", SmallPng(), 4}, {"a.Bmp", SmallBmp(9), 3},
        {"b.JPEG", SmallJpeg(), 3},   {"c.jpg", SmallJpeg(), 3},    {"d.TgA", SmallTga(), 3},
    };
    for (const auto& c : cases) {
        testsupport::WriteBytes(dir.file(c.name), c.bytes);
        CImage image;
        ASSERT_TRUE(LoadImageFile(dir.file(c.name), nullptr, image))
            << c.name << ": " << ImageLoadErrorText();
        EXPECT_EQ(image.channels, c.channels) << c.name;
        EXPECT_EQ(ImageLoadStatus(), ImageLoadOk);
        EXPECT_EQ(ImageLoadErrorText(), "MB_OK");
    }
}

TEST(ImageLoader, UnknownOrEmptyExtensionHasNoReader) {
    testsupport::TempDir dir;
    // The content is a valid bitmap, so the refusal can only come from the extension.
    testsupport::WriteBytes(dir.file("photo.gif"), SmallBmp(1));
    CImage image;
    EXPECT_FALSE(LoadImageFile(dir.file("photo.gif"), nullptr, image));
    EXPECT_EQ(ImageLoadStatus(), ImageLoadNoReader);
    EXPECT_EQ(ImageLoadErrorText(), "MC_EXT_NOT_SUPPORTED");
    // An extension given but empty does not mean "try them all".
    EXPECT_FALSE(LoadImageFile(dir.file("photo.gif"), "", image));
    EXPECT_EQ(ImageLoadErrorText(), "MC_EXT_NOT_SUPPORTED");
}

TEST(ImageLoader, GivenExtensionOverridesThePath) {
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.file("picture.dat"), SmallTga());
    CImage image;
    EXPECT_TRUE(LoadImageFile(dir.file("picture.dat"), "TGA", image));
    // The same TGA bytes now go to the bitmap reader alone, which fails on the missing "BM"
    // signature. With an extension given, no other reader is tried.
    EXPECT_FALSE(LoadImageFile(dir.file("picture.dat"), "bmp", image));
    EXPECT_EQ(ImageLoadErrorText(), "BM_MAGIC_BYTES_MISMATCH");
}

// Without an extension every reader is tried in table order; a PNG library error only means
// "not a PNG" then, so a TGA picture still loads after the PNG reader has failed on it.
TEST(ImageLoader, PathWithoutExtensionTriesEveryReader) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "dir.with.dots");
    const struct {
        const char* name;
        Bytes bytes;
        uint8_t firstByte;
    } cases[] = {
        {"bitmap", SmallBmp(200), 200},
        {"jpeg", SmallJpeg(), 100},
        {"png", SmallPng(), 1},
        {"targa", SmallTga(), 3},
        {"dir.with.dots/targa", SmallTga(), 3},
    };
    for (const auto& c : cases) {
        testsupport::WriteBytes(dir.file(c.name), c.bytes);
        CImage image;
        ASSERT_TRUE(LoadImageFile(dir.file(c.name), nullptr, image))
            << c.name << ": " << ImageLoadErrorText();
        // The first byte is the red of the bottom left pixel. The tolerance of 2 is there because
        // JPEG is lossy.
        EXPECT_NEAR(image.data[0], c.firstByte, 2) << c.name;
    }
    // When every reader refuses, the text is the general one, not that of the last reader tried.
    testsupport::WriteBytes(dir.file("short"), Bytes(5, 0));
    CImage image;
    EXPECT_FALSE(LoadImageFile(dir.file("short"), nullptr, image));
    EXPECT_EQ(ImageLoadErrorText(), "MC_EXT_NOT_SUPPORTED");
}

// The extension keeps its case. A dot opening the whole path starts no extension, but one right
// after a slash does: ".png" gives "" while "a/.png" gives "png".
TEST(ImageLoader, PathExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"wall.bmp", "bmp"},       {"a/b.c/wall.JPEG", "JPEG"}, {"a/b.c/wall", ""},
        {"wall", ""},              {".png", ""},                {"x.", ""},
        {"a/.png", "png"},         {"archive.tar.gz", "gz"},
    };
    for (const auto& [path, extension] : cases) EXPECT_EQ(PathExtension(path), extension) << path;
}

TEST(ImageLoader, FailedReaderTextIsCapturedWhenItFails) {
    testsupport::TempDir dir;
    Bytes bad = SmallBmp(1);
    // The file is 54 bytes of headers plus 8 of pixels, so the stored size goes from 62 to 63.
    bad[2] ^= 1;  // the size field one off
    testsupport::WriteBytes(dir.file("bad.bmp"), bad);
    CImage image;
    EXPECT_FALSE(LoadImageFile(dir.file("bad.bmp"), nullptr, image));
    EXPECT_EQ(ImageLoadStatus(), ImageLoadReaderFailed);
    EXPECT_EQ(ImageLoadErrorText(), "BM_SIZE_MISMATCH");
    // Later use of the bitmap reader does not change the captured text.
    CImage other;
    // This read fails with a different error, so the bitmap reader's own text no longer matches
    // the captured one.
    ReadBmp(dir.file("missing.bmp"), other);
    EXPECT_EQ(ImageLoadErrorText(), "BM_SIZE_MISMATCH");

    EXPECT_FALSE(LoadImageFile(dir.file("missing.tga"), nullptr, image));
    EXPECT_EQ(ImageLoadErrorText(), "TGA_FILE_IO_ERROR");
    EXPECT_FALSE(LoadImageFile(dir.file("missing.jpeg"), nullptr, image));
    EXPECT_EQ(ImageLoadErrorText(), "JPEG_FILE_IO_ERROR");
}

TEST(ImageLoader, PngLibraryErrorLeavesTheLoader) {
    testsupport::TempDir dir;
    Bytes cut = SmallPng();
    // The closing IEND chunk takes 12 bytes, so the cut also removes the checksum and last 4 data
    // bytes of the IDAT chunk. The signature and header stay intact, so the file is still
    // recognised as a PNG and fails only while decoding.
    cut.erase(cut.end() - 20, cut.end());
    testsupport::WriteBytes(dir.file("cut.png"), cut);
    CImage image;
    try {
        LoadImageFile(dir.file("cut.png"), nullptr, image);
        ADD_FAILURE() << "no exception";
    } catch (CException* raw) {
        // The exception is thrown as a pointer, so the catcher owns it and must free it.
        std::unique_ptr<CException> e(raw);
        EXPECT_EQ(e->text(), "critical png-error");
    }
    // The status is recorded before the exception leaves the loader.
    EXPECT_EQ(ImageLoadStatus(), ImageLoadReaderFailed);
    EXPECT_FALSE(ImageLoadErrorText().empty());
}

TEST(ImageLoader, PictureWithoutPixelsIsRefused) {
    testsupport::TempDir dir;
    pictures::STga empty;
    // Type 0 means a TGA file without image data.
    empty.imageType = 0;
    testsupport::WriteBytes(dir.file("empty.tga"), empty.build());
    CImage image(1, 1, 3);
    EXPECT_FALSE(LoadImageFile(dir.file("empty.tga"), nullptr, image));
    EXPECT_EQ(ImageLoadStatus(), ImageLoadEmpty);
    EXPECT_EQ(ImageLoadErrorText(), "MC_EMPTY_IMAGE");
    // A refused load leaves the caller's picture as it was, here 1 pixel wide.
    EXPECT_EQ(image.width, 1u);
    // The TGA reader itself reads it as a 0 x 0 picture.
    EXPECT_TRUE(ReadTga(dir.file("empty.tga"), image));
}

TEST(ImageLoader, NewBufferOrNothing) {
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.file("a.bmp"), SmallBmp(42));
    // The caller owns the returned picture. On failure the result is null and the reason is in the
    // registry's text.
    std::unique_ptr<CImage> image(LoadNewImage(dir.file("a.bmp")));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelOf(*image, 1, 0), (Bytes{42, 0, 0}));
    EXPECT_EQ(LoadNewImage(dir.file("b.bmp")), nullptr);
    EXPECT_EQ(ImageLoadErrorText(), "BM_FILE_IO_ERROR");
}

TEST(AlphaCompanion, NameIsThePathWithoutFourCharactersThenAlphaAndTheExtension) {
    EXPECT_EQ(AlphaCompanionPath("/p/wall.bmp", "bmp"), "/p/wall.alpha.bmp");
    // Exactly four characters are dropped whatever the extension's length: "/p/wall.jpeg" becomes
    // "/p/wall.", and adding ".alpha.jpeg" gives the double dot.
    EXPECT_EQ(AlphaCompanionPath("/p/wall.jpeg", "jpeg"), "/p/wall..alpha.jpeg");
    EXPECT_EQ(AlphaCompanionPath("/p/wall.PNG", "PNG"), "/p/wall.alpha.PNG");
}

TEST(AlphaCompanion, ReadAsABitmapWhateverItsExtension) {
    testsupport::TempDir dir;
    // Only the companion is written; loading it does not need the main picture to exist.
    testsupport::WriteBytes(dir.file("wall..alpha.jpeg"), SmallBmp(77));
    std::string failure = "old";
    std::unique_ptr<CImage> alpha(LoadAlphaCompanion(dir.file("wall.jpeg"), "jpeg", failure));
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(failure.empty());
    EXPECT_EQ(alpha->pixel(0, 0)[0], 77);
}

TEST(AlphaCompanion, MissingCompanionIsNoFailure) {
    testsupport::TempDir dir;
    std::string failure = "old";
    EXPECT_EQ(LoadAlphaCompanion(dir.file("wall.bmp"), "bmp", failure), nullptr);
    // Null with an empty string means there is no companion, while null with a text means one
    // exists but could not be read. The old text must therefore be cleared.
    EXPECT_EQ(failure, "");
}

TEST(AlphaCompanion, PngCompanionIsNoBitmap) {
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.file("wall.png"), SmallPng());
    testsupport::WriteBytes(dir.file("wall.alpha.png"), SmallPng());
    std::string failure;
    EXPECT_EQ(LoadAlphaCompanion(dir.file("wall.png"), "png", failure), nullptr);
    EXPECT_EQ(failure, "Secondary File could not be loaded (BM_MAGIC_BYTES_MISMATCH):\n" +
                           dir.file("wall.alpha.png"));
}

}  // namespace
