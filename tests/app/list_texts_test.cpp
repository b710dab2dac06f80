// Row texts of the list, from faces built in memory.
#include <gtest/gtest.h>

#include "app/list_texts.h"
#include "model/texture.h"
#include "codec/face_pack.h"

namespace {

// A face of the given shape whose record claims `payload` bytes after its header.
void AddFace(CTexture& t, uint32_t w, uint32_t h, uint8_t c, bool normal, uint32_t payload, uint32_t crc = 0) {
    auto* image = new CImage(w, h, c);
    image->normalMap = normal;
    SFace* face = t.appendFace(image);
    auto* record = new uint8_t[FaceHeaderSize + payload]();
    SFaceHeader header;
    header.crc = crc;
    header.write(record);
    face->setPacked(record, FaceHeaderSize + payload);
}

}  // namespace

TEST(ListTexts, RatioTruncatesTowardZero) {
    const std::vector<std::tuple<uint64_t, uint64_t, int64_t>> cases = {
        {100, 50, 50}, {100, 0, 100}, {16, 36, -125}, {3, 1, 66}, {3, 4, -33}, {100, 103, -3}};
    for (const auto& [raw, payload, ratio] : cases) EXPECT_EQ(FaceRatio(raw, payload), ratio) << raw << "/" << payload;
}

TEST(ListTexts, TextureRowsOverTheirFaces) {
    CTexture none;
    none.name = "none";
    EXPECT_EQ(TextureRowTexts(none), SRowTexts({"none", "No", "0*0*0", "0%", "0", "0", ""}));

    CTexture five;
    five.name = "five";
    for (int i = 0; i < 5; ++i) AddFace(five, 4, 4, 3, i < 2, 24);  // 2 of 5 normal maps, ratio 50
    EXPECT_EQ(TextureRowTexts(five), SRowTexts({"five", "2", "4*4*3", "50%", "5", "120", ""}));

    CTexture normals;
    normals.name = "normals";
    AddFace(normals, 8, 2, 4, true, 64);
    AddFace(normals, 2, 2, 2, true, 16);  // ratios 0 and -100
    EXPECT_EQ(TextureRowTexts(normals), SRowTexts({"normals", "Yes", "5*2*3", "-50%", "2", "80", ""}));
}

TEST(ListTexts, AFaceWithoutPixelBytesCountsTenThousand) {
    CTexture t;
    t.name = "odd";
    AddFace(t, 4, 4, 3, false, 24);  // ratio 50
    SFace* empty = t.appendFace(new CImage());
    empty->setPacked(new uint8_t[FaceHeaderSize](), FaceHeaderSize);
    EXPECT_EQ(TextureRowTexts(t)[3], "5025%");
    EXPECT_EQ(FaceRowTexts(t, 1)[3], "0%");
}

TEST(ListTexts, FaceRowsNameTheirIndexOnlyWithSeveralFaces) {
    CTexture t;
    t.name = "stone";
    AddFace(t, 256, 256, 3, false, 100, 0x00ab12cd);
    EXPECT_EQ(FaceRowTexts(t, 0), SRowTexts({"stone", "No", "256*256*3", "99%", "this", "100", "00AB12CD"}));
    AddFace(t, 2, 2, 1, true, 8, 0xffffffff);
    EXPECT_EQ(FaceRowTexts(t, 0)[0], "stone_0");
    EXPECT_EQ(FaceRowTexts(t, 1), SRowTexts({"stone_1", "Yes", "2*2*1", "-100%", "this", "8", "FFFFFFFF"}));
}

TEST(ListTexts, ARecordShorterThanItsHeaderShowsNoCrc) {
    // Records of 0 to 8 bytes whose first bytes would make a crc; only a whole header shows one.
    for (uint32_t size = 0; size <= FaceHeaderSize; ++size) {
        CTexture t;
        t.name = "short";
        SFace* face = t.appendFace(new CImage(1, 1, 1));
        if (size) {
            auto* record = new uint8_t[size];
            for (uint32_t i = 0; i < size; ++i) record[i] = uint8_t(0xA1 + i);
            face->setPacked(record, size);
        }
        EXPECT_EQ(FaceRowTexts(t, 0)[6], size == FaceHeaderSize ? "A4A3A2A1" : "") << size;
    }
}
