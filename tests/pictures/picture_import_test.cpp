/*
 * Tests how a picture file becomes a texture and how a face is written back to files. Pictures
 * with known bytes go to a temporary directory and are then loaded, sized and imported; the tests
 * look at the resulting face, its packed form and the recorded messages. A companion bitmap beside
 * the picture can supply the alpha. The export tests run the other way: they write a picture, read
 * it back and compare pixels. The message log lives outside the fixture, which therefore clears it
 * before each of its tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "model/folder.h"
#include "model/names.h"
#include "codec/face_pack.h"
#include "pictures/bmp_reader.h"
#include "pictures/bmp_writer.h"
#include "pictures/image_loader.h"
#include "pictures/picture_import.h"
#include "pictures/png_writer.h"
#include "list/messages.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

// Fills the picture with repeatable bytes modulo 256: byte 20 is 20 * 13 + 20 / 7 = 262, stored as
// 6. The integer division shifts the sequence every seven bytes, which helps a swapped row or
// channel show up.
std::unique_ptr<CImage> Pattern(uint32_t w, uint32_t h, uint8_t channels) {
    auto img = std::make_unique<CImage>(w, h, channels);
    for (uint64_t i = 0; i < img->byteSize(); ++i) img->data[i] = uint8_t(i * 13 + i / 7);
    return img;
}

std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const SMessage& m : RecordedMessages()) out.push_back(m.text);
    return out;
}

class PictureImportTest : public ::testing::Test {
protected:
    void SetUp() override { ClearRecordedMessages(); }
    // Returns null without importing when the picture cannot be loaded. A 64x64 picture keeps its
    // size through the proposal, so its pixels can be compared directly with the source.
    CTexture* import(const std::string& path) {
        CImage* picture = LoadPrimaryPicture(path);
        if (!picture) return nullptr;
        uint32_t w, h;
        ProposedTextureSize(picture->width, picture->height, w, h);
        return ImportPicture(picture, path, w, h, TextureNameFromPath(path), folder, CompressionMode::None);
    }
    TempDir dir;
    CTexFolder folder;
};

TEST(PictureImport, ProposedSizesAndNames) {
    struct Case {
        uint32_t w, h, pw, ph;
    };
    // Width and height are rounded separately up to a power of two, with 64 as the smallest
    // result: 100 becomes 128, 1 becomes 64, 1000 becomes 1024, and 256 stays.
    const Case cases[] = {{100, 50, 128, 64}, {32, 32, 64, 64}, {256, 256, 256, 256}, {1, 1000, 64, 1024}, {64, 65, 64, 128}};
    for (const Case& c : cases) {
        uint32_t pw, ph;
        ProposedTextureSize(c.w, c.h, pw, ph);
        EXPECT_EQ(pw, c.pw) << c.w;
        EXPECT_EQ(ph, c.ph) << c.h;
    }
    // Both results fit replacing the last three characters with "alpha.bmp", which is why a name
    // without a dot gets none before "alpha".
    EXPECT_EQ(ExportCompanionPath("/a/wall.bmp"), "/a/wall.alpha.bmp");
    EXPECT_EQ(ExportCompanionPath("/a/wallBMP"), "/a/wallalpha.bmp");
}

TEST_F(PictureImportTest, BitmapWithCompanionGetsItsRedChannelAsAlpha) {
    const auto colour = Pattern(64, 64, 3);
    CImage alpha(32, 32, 3);  // another size: resampled to the picture's
    // Green and blue hold 7, so an alpha of 200 can come from red alone. Red is the same
    // everywhere, so resampling from 32x32 to 64x64 leaves it at 200.
    for (uint64_t i = 0; i < alpha.byteSize(); i += 3) {
        alpha.data[i] = 200;
        alpha.data[i + 1] = alpha.data[i + 2] = 7;
    }
    ASSERT_TRUE(SaveBmp(*colour, dir.file("wall.bmp")));
    ASSERT_TRUE(SaveBmp(alpha, dir.file("wall.alpha.bmp")));
    CTexture* t = import(dir.file("wall.bmp"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "wall");
    const CImage& face = *t->faces[0].image;
    ASSERT_EQ(face.channels, 4);
    EXPECT_EQ(face.width, 64u);
    EXPECT_EQ(face.pixel(10, 20)[3], 200);
    EXPECT_EQ(face.pixel(10, 20)[0], colour->pixel(10, 20)[0]);
    ASSERT_NE(t->faces[0].packed, nullptr);
    // The packed form must carry the merged alpha too, not just the unpacked image.
    EXPECT_EQ(SFaceHeader::read(t->faces[0].packed).bytesPerPixel, 4);
    EXPECT_EQ(SFaceHeader::read(t->faces[0].packed).method(), MethodRaw);  // the mode import() gives
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PictureImportTest, ACompanionThatIsNoBitmapIsReportedAndSkipped) {
    std::string error;
    ASSERT_TRUE(SavePng(*Pattern(64, 64, 3), dir.file("wall.png"), error));
    // A valid PNG, but companions are read as bitmaps, so it fails on its first bytes. The import
    // goes on with the three colour channels.
    ASSERT_TRUE(SavePng(*Pattern(64, 64, 1), dir.file("wall.alpha.png"), error));
    CTexture* t = import(dir.file("wall.png"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->faces[0].image->channels, 3);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Secondary File could not be loaded (BM_MAGIC_BYTES_MISMATCH):\n" +
                                                    dir.file("wall.alpha.png")}));
}

TEST_F(PictureImportTest, GreyPicturesWithACompanionBecomeGreyRgba) {
    std::string error;
    // Grey with an alpha of its own: Pattern gives pixel (3, 4) the alpha 165, so finding 99 there
    // shows that the companion's value replaces it.
    ASSERT_TRUE(SavePng(*Pattern(64, 64, 2), dir.file("g.png"), error));
    CImage alpha(64, 64, 3);
    std::memset(alpha.data, 99, alpha.byteSize());
    ASSERT_TRUE(SaveBmp(alpha, dir.file("g.alpha.png")));  // read as a bitmap whatever its extension
    CTexture* t = import(dir.file("g.png"));
    ASSERT_NE(t, nullptr);
    const uint8_t* p = t->faces[0].image->pixel(3, 4);
    ASSERT_EQ(t->faces[0].image->channels, 4);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_EQ(p[3], 99);
}

TEST_F(PictureImportTest, UnreadableAndEmptyPicturesAreRefused) {
    std::filesystem::path missing = dir.file("none.bmp");
    EXPECT_EQ(import(missing.string()), nullptr);
    ASSERT_EQ(Messages().size(), 1u);
    // rfind with position 0 tests for a prefix. The status text between the parentheses is left
    // open.
    EXPECT_EQ(Messages()[0].rfind("Primary File could not be loaded (", 0), 0u);
    EXPECT_NE(Messages()[0].find("):\n" + missing.string()), std::string::npos);

    // A TGA of image type 0 has no pixels.
    ClearRecordedMessages();
    // 18 bytes is exactly a TGA header, so the file is long enough to be read and the refusal is
    // about the missing pixels.
    const std::vector<uint8_t> empty(18, 0);
    testsupport::WriteBytes(dir.file("empty.tga"), empty);
    EXPECT_EQ(import(dir.file("empty.tga")), nullptr);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("MC_EMPTY_IMAGE"), std::string::npos);
    // Neither of the two refused imports may leave a texture in the folder.
    EXPECT_EQ(folder.textures.count(), 0u);
}

TEST_F(PictureImportTest, ExportWritesAnAlphaCompanionOnlyForAlpha) {
    struct Case {
        uint8_t channels;
        bool companion;
    };
    for (const Case c : {Case{3, false}, Case{4, true}, Case{1, false}, Case{2, true}}) {
        const auto owned = Pattern(64, 32, c.channels);
        const CImage& face = *owned;
        // A separate name per channel count keeps a companion written by an earlier case from
        // satisfying the exists() check of a later one.
        const std::string path = dir.file("out" + std::to_string(c.channels) + ".bmp");
        ASSERT_TRUE(ExportFaceToBitmaps(face, path)) << int(c.channels);
        EXPECT_EQ(std::filesystem::exists(ExportCompanionPath(path)), c.companion) << int(c.channels);
        std::unique_ptr<CImage> back(NewImageFromBmp(path));
        ASSERT_NE(back, nullptr);
        // Colour (or grey) comes back as it was.
        EXPECT_EQ(back->pixel(5, 6)[0], face.pixel(5, 6)[0]);
        // A grey face has no third channel, so the blue read back is compared with its single grey
        // value.
        EXPECT_EQ(back->pixel(5, 6)[2], face.pixel(5, 6)[c.channels >= 3 ? 2 : 0]);
        if (c.companion) {
            std::unique_ptr<CImage> alpha(NewImageFromBmp(ExportCompanionPath(path)));
            ASSERT_NE(alpha, nullptr);
            // Alpha is the last channel: index 1 for grey with alpha, index 3 for RGBA.
            EXPECT_EQ(alpha->pixel(5, 6)[1], face.pixel(5, 6)[c.channels - 1]);
        }
    }
}

TEST_F(PictureImportTest, PngExportRoundTripsEveryChannelCount) {
    for (uint8_t channels = 1; channels <= 4; ++channels) {
        const auto owned = Pattern(64, 16, channels);
        const CImage& face = *owned;
        std::string error;
        const std::string path = dir.file("p" + std::to_string(channels) + ".png");
        ASSERT_TRUE(SavePng(face, path, error)) << error;
        std::unique_ptr<CImage> back(LoadNewImage(path));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->channels, channels);
        EXPECT_EQ(std::vector<uint8_t>(back->data, back->data + back->byteSize()),
                  std::vector<uint8_t>(face.data, face.data + face.byteSize()));
    }
    std::string error;
    // The target directory does not exist; the failure must come back as false with a text in
    // `error`.
    EXPECT_FALSE(SavePng(*Pattern(4, 4, 3), dir.file("no/such/dir.png"), error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
