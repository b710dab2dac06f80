// plq thumbnail on archives of flat-coloured faces: the expected pixels are worked out from the
// grid, the cell sizes and the checkerboard rule (16-pixel squares, 255 where x and y fall on the
// same side of 16 modulo 32, else 191), not from the drawing code.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "cli/plq.h"
#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "document/document.h"
#include "pictures/png_reader.h"
#include "support/flat_archive.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

struct SRun {
    int status;
    std::string out, err;
};

class PlqThumbnailTest : public ::testing::Test {
protected:
    

    SRun plq(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int status = RunPlq(args, out, err);
        return {status, out.str(), err.str()};
    }
    void build(const FlatTextures& textures) { ASSERT_TRUE(WriteFlatArchive(archive, textures)); }
    // The thumbnail written; row 0 is its bottom row.
    bool thumbnail(CImage& picture, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"thumbnail", archive, out};
        args.insert(args.end(), extra.begin(), extra.end());
        last = plq(args);
        return last.status == 0 && ReadPng(out, picture);
    }

    TempDir dir;
    std::string archive = dir.file("t.plq");
    std::string out = dir.file("thumb.png");
    SRun last;
};

std::array<uint8_t, 3> At(const CImage& picture, uint32_t x, uint32_t y) {
    const uint8_t* p = picture.pixel(x, y);
    return {p[0], p[1], p[2]};
}

std::array<uint8_t, 3> Grey(uint8_t v) { return {v, v, v}; }

TEST_F(PlqThumbnailTest, FourTexturesFillTheCellsInListOrder) {
    // Tree order: the root's textures by name, then each folder's: a, b, walls/c, walls/d; the
    // fifth (walls/e) is not drawn.
    build({{"b", {{64, 64, 3, {0, 255, 0, 255}}}},
           {"a", {{64, 64, 3, {255, 0, 0, 255}}, {64, 64, 3, {9, 9, 9, 255}}}},
           {"walls/c", {{128, 128, 3, {0, 0, 255, 255}, CompressionMode::BZ2}}},
           {"walls/d", {{32, 32, 1, {200, 0, 0, 0}, CompressionMode::Sector}}},
           {"walls/e", {{64, 64, 3, {255, 255, 0, 255}}}}});
    CImage picture;
    ASSERT_TRUE(thumbnail(picture, {"--size", "128"})) << last.err;
    ASSERT_EQ(picture.width, 128u);
    ASSERT_EQ(picture.height, 128u);
    EXPECT_EQ(last.err, "");
    // Cells of 64: a upper left, b upper right, c lower left, d lower right (grey from one channel).
    struct SCell {
        uint32_t x0, y0;
        std::array<uint8_t, 3> colour;
    };
    for (const SCell& cell : {SCell{0, 64, {255, 0, 0}}, SCell{64, 64, {0, 255, 0}}, SCell{0, 0, {0, 0, 255}},
                              SCell{64, 0, Grey(200)}})
        for (uint32_t y = 0; y < 64; y += 7)
            for (uint32_t x = 0; x < 64; x += 7)
                ASSERT_EQ(At(picture, cell.x0 + x, cell.y0 + y), cell.colour) << cell.x0 + x << "," << cell.y0 + y;
}

TEST_F(PlqThumbnailTest, AlphaLiesOverTheCheckerboardAndEmptyCellsShowIt) {
    // Two textures: a fully transparent face and a half-transparent white one; cells 2 and 3 stay
    // empty.
    build({{"a", {{64, 64, 4, {255, 0, 0, 0}}}}, {"b", {{64, 64, 4, {255, 255, 255, 128}}}}});
    CImage picture;
    ASSERT_TRUE(thumbnail(picture, {"--size", "128"})) << last.err;
    ASSERT_EQ(picture.width, 128u);
    // Transparent cell a (upper left) and the empty lower half: the checkerboard itself.
    for (const auto& [x, y, v] : std::vector<std::tuple<uint32_t, uint32_t, uint8_t>>{
             {0, 64, 255}, {16, 64, 191}, {0, 80, 191}, {16, 80, 255}, {40, 100, 255},
             {5, 5, 255}, {20, 5, 191}, {100, 40, 255}, {127, 0, 191}})
        EXPECT_EQ(At(picture, x, y), Grey(v)) << x << "," << y;
    // Cell b (upper right): white at alpha 128/255 over 255 stays 255 (give or take the float
    // rounding); over 191 it is
    // 191 + (255 - 191) * 128 / 255 = 223.1, so 223 (give or take the float rounding).
    for (uint8_t c : At(picture, 64, 64)) EXPECT_NEAR(c, 255, 1);
    const auto over191 = At(picture, 80, 64);
    for (uint8_t c : over191) EXPECT_NEAR(c, 223, 1);
}

TEST_F(PlqThumbnailTest, OneFaceKeepsItsShapeAndSizeIsTheLongerSide) {
    // One texture of 256 x 64: left half red, right half blue, drawn into 64 wide.
    CDocument document;
    NewArchive(document, archive);
    CTexture* t = document.rootFolder.textures.findOrCreate("wide");
    t->parent = &document.rootFolder;
    auto* image = new CImage(256, 64, 3);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const uint8_t colour[3] = {uint8_t(x < 128 ? 255 : 0), 0, uint8_t(x < 128 ? 0 : 255)};
            image->setPixel(x, y, colour);
        }
    ASSERT_TRUE(PackFace(*t->appendFace(image), CompressionMode::BZ2));
    ASSERT_TRUE(SaveArchive(document).saved);

    CImage picture;
    ASSERT_TRUE(thumbnail(picture, {"--size", "64"})) << last.err;
    EXPECT_EQ(picture.width, 64u);
    EXPECT_EQ(picture.height, 16u);
    EXPECT_EQ(At(picture, 0, 0), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(At(picture, 31, 15), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(At(picture, 32, 0), (std::array<uint8_t, 3>{0, 0, 255}));
    // The default size is 256: the face keeps its own 256 x 64.
    ASSERT_TRUE(thumbnail(picture)) << last.err;
    EXPECT_EQ(picture.width, 256u);
    EXPECT_EQ(picture.height, 64u);
    // Shrinking averages: at size 1 the one pixel is the mean of red and blue halves.
    ASSERT_TRUE(thumbnail(picture, {"--size", "1"})) << last.err;
    ASSERT_EQ(picture.width, 1u);
    EXPECT_EQ(At(picture, 0, 0), (std::array<uint8_t, 3>{127, 0, 127}));
}

TEST_F(PlqThumbnailTest, OnlyTheDrawnFacesAreUnpacked) {
    // A Sector record cut short under a valid CRC makes the decoder complain on stderr whenever
    // it is unpacked. Such records sit as the second face of a drawn texture and as the first
    // face of a fifth texture: a thumbnail that read them would say so.
    build({{"a", {{64, 64, 3, {255, 0, 0, 255}, CompressionMode::Sector}}}});
    const Bytes whole = ReadBytes(archive);
    // The archive holds VERS, CONT, then "ID  " and the one FACE chunk: the face record is the
    // file's tail.
    const std::string marker = "FACE";
    const auto at = std::search(whole.begin(), whole.end(), marker.begin(), marker.end());
    ASSERT_NE(at, whole.end());
    const Bytes good(at + 8, at + 8 + U32At(whole, size_t(at - whole.begin()) + 4));
    Bytes cut = good;
    cut.resize(cut.size() - 2);
    const uint32_t crc = Crc32(cut.data() + 4, cut.size() - 4);
    for (int i = 0; i < 4; ++i) cut[i] = uint8_t(crc >> (8 * i));
    // Confirm the cut record is noticed when it is unpacked.
    WriteBytes(archive, Riff(Concat({Version(259), Chunk("ID  ", "zz"), Chunk("FACE", cut)})));
    CImage picture;
    ASSERT_TRUE(thumbnail(picture)) << last.err;
    ASSERT_NE(last.err.find("stream range mismatch"), std::string::npos) << last.err;

    WriteBytes(archive, Riff(Concat({Version(259), Chunk("ID  ", "a"), Chunk("FACE", good), Chunk("FACE", cut),
                                     Chunk("ID  ", "b"), Chunk("FACE", good), Chunk("ID  ", "c"), Chunk("FACE", good),
                                     Chunk("ID  ", "d"), Chunk("FACE", good), Chunk("ID  ", "e"), Chunk("FACE", cut)})));
    ASSERT_TRUE(thumbnail(picture, {"--size", "64"})) << last.err;
    EXPECT_EQ(last.err, "");
    EXPECT_EQ(At(picture, 10, 10), (std::array<uint8_t, 3>{255, 0, 0}));
}

TEST_F(PlqThumbnailTest, AFaceThatFailsGivesWayToTheNextTexture) {
    build({{"a", {{64, 64, 3, {255, 0, 0, 255}}}}, {"b", {{64, 64, 3, {0, 255, 0, 255}}}}});
    // Break a's record (its CRC no longer matches): b is drawn alone, and a is named.
    Bytes file = ReadBytes(archive);
    const std::string marker = "FACE";
    const auto first = std::search(file.begin(), file.end(), marker.begin(), marker.end());
    ASSERT_NE(first, file.end());
    file[size_t(first - file.begin()) + 8 + 100] ^= 0x5A;
    WriteBytes(archive, file);
    CImage picture;
    ASSERT_TRUE(thumbnail(picture, {"--size", "32"})) << last.err;
    EXPECT_NE(last.err.find("a:0: crc mismatch"), std::string::npos) << last.err;
    EXPECT_EQ(picture.width, 32u);
    EXPECT_EQ(At(picture, 5, 5), (std::array<uint8_t, 3>{0, 255, 0}));
}

TEST_F(PlqThumbnailTest, RefusesWhatCannotBeDrawn) {
    struct SCase {
        const char* what;
        std::vector<std::string> extra;
        bool empty;
    };
    for (const SCase& c : {SCase{"an archive without faces", {}, true}, SCase{"size 0", {"--size", "0"}, false},
                           SCase{"size beyond 4096", {"--size", "4097"}, false}}) {
        if (c.empty) {
            CDocument document;
            NewArchive(document, archive);
            document.rootFolder.findOrCreate("empty");
            ASSERT_TRUE(SaveArchive(document).saved);
        } else {
            build({{"a", {{64, 64, 3, {1, 2, 3, 255}}}}});
        }
        std::filesystem::remove(out);
        CImage picture;
        EXPECT_FALSE(thumbnail(picture, c.extra)) << c.what;
        EXPECT_EQ(last.status, 2) << c.what;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
}

}  // namespace
