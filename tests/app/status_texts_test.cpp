// The status bar's texts about a selection, from small textures whose sizes are known by hand:
// raw records are 8 header bytes and the pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "app/status_texts.h"
#include "codec/face_pack.h"
#include "model/folder.h"
#include "model/texture.h"

namespace {

void AddRaw(CTexture& t, uint32_t side, uint8_t channels, bool normal) {
    auto* image = new CImage(side, side, channels);
    std::memset(image->data, 0x5A, image->byteSize());
    image->normalMap = normal;
    ASSERT_TRUE(PackFace(*t.appendFace(image), CompressionMode::None));
}

// A face of side x side x channels whose record claims `payload` bytes after its header, stored
// by `method`: the ratio depends on nothing else.
void AddRecord(CTexture& t, uint32_t side, uint8_t channels, uint32_t payload, uint8_t method) {
    SFace* face = t.appendFace(new CImage(side, side, channels));
    auto* record = new uint8_t[FaceHeaderSize + payload]();
    SFaceHeader header;
    header.setMethod(method, false);
    header.write(record);
    face->setPacked(record, FaceHeaderSize + payload);
}

}  // namespace

TEST(StatusTextsTest, SizesInBinaryUnits) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},          {1, "1 byte"},      {1023, "1023 bytes"}, {1024, "1.0 KiB"}, {1536, "1.5 KiB"},
        {1048576, "1.0 MiB"},   {3355443, "3.2 MiB"}, {1073741824, "1.0 GiB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

TEST(StatusTextsTest, FolderTextureFaceAndSeveralRows) {
    CTexFolder root;
    CTexFolder* stone = root.findOrCreate("stone");
    CTexture* cube = stone->textures.findOrCreate("cube");
    for (int i = 0; i < 6; ++i) AddRaw(*cube, 8, 3, false);  // 6 x (8 + 192) = 1200 bytes packed
    CTexture* one = stone->textures.findOrCreate("one");
    AddRaw(*one, 4, 4, true);                                  // 8 + 64 = 72
    CTexture* top = root.textures.findOrCreate("top");
    AddRaw(*top, 8, 3, false);                                 // 200
    AddRaw(*top, 4, 3, false);                                 // 8 + 48 = 56
    CTexture* none = root.textures.findOrCreate("none");

    EXPECT_EQ(FolderStatus(*stone), "stone: 2 textures, 7 faces, 1.2 KiB packed, 1.2 KiB unpacked");
    // The root counts everything below it: 1200 + 72 + 200 + 56 packed, 1152 + 64 + 192 + 48 raw.
    EXPECT_EQ(FolderStatus(root), "root: 4 textures, 9 faces, 1.5 KiB packed, 1.4 KiB unpacked");
    EXPECT_EQ(TextureStatus(*cube), "cube: 6 faces, 8 x 8, 3 channels, None, 1.2 KiB packed, ratio 0%");
    EXPECT_EQ(TextureStatus(*top), "top: 2 faces, mixed sizes, 3 channels, None, 256 bytes packed, ratio 0%");
    EXPECT_EQ(TextureStatus(*none), "none: no faces");

    const SFace& face = one->faces[0];
    const uint32_t crc = uint32_t(crc32(0, face.packed + 4, uInt(face.packedSize - 4)));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", crc);
    EXPECT_EQ(FaceStatus(*one, 0), std::string("one face 0: 4 x 4 x 4, normal map, None, 72 / 64 bytes, CRC ") + hex);

    // A face stored by a codec names it; channels that differ between faces say so.
    CTexture mixed;
    mixed.name = "mixed";
    AddRaw(mixed, 8, 3, false);
    auto* grey = new CImage(8, 8, 1);
    std::memset(grey->data, 7, grey->byteSize());
    ASSERT_TRUE(PackFace(*mixed.appendFace(grey), CompressionMode::BZ2));
    EXPECT_TRUE(TextureStatus(mixed).starts_with("mixed: 2 faces, 8 x 8, mixed channels, mixed methods, 2"))
        << TextureStatus(mixed);
    EXPECT_NE(FaceStatus(mixed, 1).find(", BZ2, "), std::string::npos);

    EXPECT_EQ(TexturesStatus({cube, top}), "2 textures selected: 8 faces, 1.4 KiB packed");
    EXPECT_EQ(FacesStatus(*cube, {0, 5}), "2 faces selected: 400 bytes packed");
}

// The ratio is 100 - payload / raw pixels x 100, cut toward zero; the packed size counts the
// 8 header bytes of every record. Each line is worked out by hand.
TEST(StatusTextsTest, TextureRatiosOfPackedFaces) {
    struct SCase {
        uint32_t side;
        uint8_t channels;
        std::vector<uint32_t> payloads;
        uint8_t method;
        const char* text;
    };
    const SCase cases[] = {
        // 192 raw bytes, 48 payload: 100 - 25 = 75.
        {8, 3, {48}, MethodBz2, "t: 1 face, 8 x 8, 3 channels, BZ2, 56 bytes packed, ratio 75%"},
        // 1024 raw, 100 payload: 100 - 9.77 = 90.23.
        {16, 4, {100}, MethodSector, "t: 1 face, 16 x 16, 4 channels, Sector, 108 bytes packed, ratio 90%"},
        // 192 raw, 1 payload: 99.48, not rounded up.
        {8, 3, {1}, MethodBz2, "t: 1 face, 8 x 8, 3 channels, BZ2, 9 bytes packed, ratio 99%"},
        // 192 raw, 191 payload: 0.52.
        {8, 3, {191}, MethodBz2, "t: 1 face, 8 x 8, 3 channels, BZ2, 199 bytes packed, ratio 0%"},
        // 64 raw, 80 payload: 100 - 125 = -25; a record larger than the pixels.
        {8, 1, {80}, MethodBz2, "t: 1 face, 8 x 8, 1 channel, BZ2, 88 bytes packed, ratio -25%"},
        // 64 raw, 65 payload: -1.56 cut toward zero.
        {8, 1, {65}, MethodSector, "t: 1 face, 8 x 8, 1 channel, Sector, 73 bytes packed, ratio -1%"},
        // Two faces of 192 raw: 48 + 96 = 144 of 384, 100 - 37.5 = 62.5.
        {8, 3, {48, 96}, MethodBz2, "t: 2 faces, 8 x 8, 3 channels, BZ2, 160 bytes packed, ratio 62%"},
        // Six faces of 64 x 64 x 3 (12288 raw each, 73728 in all), 4096 payload each (24576):
        // 100 - 33.33 = 66.67; 6 x 4104 = 24624 bytes = 24.0 KiB.
        {64, 3, {4096, 4096, 4096, 4096, 4096, 4096}, MethodSector,
         "t: 6 faces, 64 x 64, 3 channels, Sector, 24.0 KiB packed, ratio 66%"},
        // 128 x 128 x 4 = 65536 raw, 6553 payload: 100 - 9.999 = 90.0009.
        {128, 4, {6553}, MethodBz2, "t: 1 face, 128 x 128, 4 channels, BZ2, 6.4 KiB packed, ratio 90%"},
        // 6554 payload: 100 - 10.0006 = 89.9994.
        {128, 4, {6554}, MethodBz2, "t: 1 face, 128 x 128, 4 channels, BZ2, 6.4 KiB packed, ratio 89%"},
    };
    for (const SCase& c : cases) {
        CTexture t;
        t.name = "t";
        for (uint32_t payload : c.payloads) AddRecord(t, c.side, c.channels, payload, c.method);
        EXPECT_EQ(TextureStatus(t), c.text);
    }

    // Faces of different sizes weigh by their pixels: 4 x 4 x 3 (48 raw, 48 payload) and
    // 8 x 8 x 3 (192 raw, 0 payload) give 48 of 240, 100 - 20 = 80.
    CTexture mixed;
    mixed.name = "mixed";
    AddRecord(mixed, 4, 3, 48, MethodRaw);
    AddRecord(mixed, 8, 3, 0, MethodBz2);
    EXPECT_EQ(TextureStatus(mixed), "mixed: 2 faces, mixed sizes, 3 channels, mixed methods, 64 bytes packed, ratio 80%");
}
