// Two documents open side by side in one process share nothing: each keeps its own tree,
// history, modified flag and compression setting, and its operations and its save pack with its
// own setting.
#include <gtest/gtest.h>

#include "codec/face_pack.h"
#include "document/document.h"
#include "document/history.h"
#include "document/operations.h"
#include "support/temp_dir.h"

namespace {

// 64 x 64 in four flat squares: the Sector codec takes it, so every mode gives its own method.
CImage* FlatSquares() {
    auto* image = new CImage(64, 64, 3);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint8_t k = uint8_t(x / 32 + 2 * (y / 32));
            const uint8_t px[3] = {uint8_t(40 * k), uint8_t(200 - 30 * k), uint8_t(90 + k)};
            image->setPixel(x, y, px);
        }
    return image;
}

uint8_t MethodOf(const SFace& face) { return SFaceHeader::read(face.packed).method(); }

struct SSide {
    CDocument document;
    CompressionMode mode = CompressionMode::BZ2;
    uint8_t method = 0;  // what `mode` makes of FlatSquares
    std::string path;
};

TEST(TwoDocuments, EachPacksWithItsOwnSettingAndKeepsItsOwnHistory) {
    testsupport::TempDir dir;
    SSide sides[2];
    sides[0].mode = CompressionMode::Sector;
    sides[0].method = MethodSector;
    sides[0].path = dir.file("sector.plq");
    sides[1].mode = CompressionMode::None;
    sides[1].method = MethodRaw;
    sides[1].path = dir.file("raw.plq");
    for (SSide& s : sides) {
        NewArchive(s.document, s.path);
        ASSERT_TRUE(SetCompressionMode(s.document, s.mode));
        CTexture source;
        ASSERT_TRUE(PackFace(*source.appendFace(FlatSquares()), CompressionMode::BZ2));
        ASSERT_NE(AppendFaces(s.document, s.document.rootFolder, "t", source), nullptr);
    }
    for (SSide& s : sides) {
        SCOPED_TRACE(s.path);
        EXPECT_EQ(s.document.compressionMode, s.mode);
        CTexture& t = *s.document.rootFolder.textures.find("t");
        ASSERT_EQ(MethodOf(t.faces[0]), MethodBz2);
        ASSERT_TRUE(Recompress(s.document, t));
        EXPECT_EQ(MethodOf(t.faces[0]), s.method);
        EXPECT_EQ(s.document.history.undoCount(), 3u);
        EXPECT_TRUE(s.document.archiveModified);
    }

    // An undo in one leaves the other where it is.
    ASSERT_TRUE(sides[0].document.history.undo());
    EXPECT_EQ(MethodOf(sides[0].document.rootFolder.textures.find("t")->faces[0]), MethodBz2);
    EXPECT_EQ(MethodOf(sides[1].document.rootFolder.textures.find("t")->faces[0]), MethodRaw);
    EXPECT_EQ(sides[0].document.history.redoCount(), 1u);
    EXPECT_EQ(sides[1].document.history.redoCount(), 0u);
    EXPECT_EQ(sides[1].document.history.undoCount(), 3u);

    // A face that comes without a record is packed by the save with the saving document's setting.
    for (SSide& s : sides) {
        SCOPED_TRACE(s.path);
        CTexture loose;
        loose.appendFace(FlatSquares());
        ASSERT_NE(AppendFaces(s.document, s.document.rootFolder, "u", loose), nullptr);
        const SSaveResult saved = SaveArchive(s.document);
        ASSERT_TRUE(saved.saved) << saved.error;
        EXPECT_FALSE(s.document.archiveModified);
    }
    for (SSide& s : sides) {
        SCOPED_TRACE(s.path);
        CDocument reader;
        reader.archiveFileName = s.path;
        ASSERT_EQ(Reopen(reader), ReopenResult::Loading);
        EXPECT_TRUE(FinishLoad(reader).empty());
        const CTexture* u = reader.rootFolder.textures.find("u");
        ASSERT_NE(u, nullptr);
        ASSERT_EQ(u->faceCount, 1);
        EXPECT_EQ(MethodOf(u->faces[0]), s.method);
        // A document read from a file starts from the BZ2 setting: the setting is never stored.
        EXPECT_EQ(reader.compressionMode, CompressionMode::BZ2);
    }
}

}  // namespace
