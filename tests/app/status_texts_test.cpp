// The status bar's texts about a selection, from small textures whose sizes are known by hand:
// raw records are 8 header bytes and the pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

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
