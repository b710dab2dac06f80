// The TGA reader: every image type, colour maps, run-length packets and each refusal.
#include <gtest/gtest.h>

#include "pictures/image_loader_limits.h"
#include "pictures/tga_reader.h"
#include "pictures/picture_bytes.h"
#include "support/temp_dir.h"

using pictures::Bytes;
using pictures::PixelOf;
using pictures::STga;

namespace {

bool Read(const Bytes& file, CImage& image) { return ReadTgaMemory(file.data(), file.size(), image); }

void ExpectRefused(const Bytes& file, const char* text) {
    CImage image(1, 1, 4);
    image.data[0] = 77;
    EXPECT_FALSE(Read(file, image));
    EXPECT_EQ(TgaErrorText(), text);
    EXPECT_EQ(image.channels, 4);
    EXPECT_EQ(image.data[0], 77);
}

// A colour-mapped picture with a map of `entries` 24-bit entries, entry i = (red i, green
// 100 + i, blue 200 + i), stored blue, green, red.
STga Mapped(uint8_t type, uint16_t entries) {
    STga t;
    t.mapType = 1;
    t.imageType = type;
    t.mapLength = entries;
    t.entryBits = 24;
    t.depth = 8;
    for (uint16_t i = 0; i < entries; ++i)
        t.map.insert(t.map.end(), {uint8_t(200 + i), uint8_t(100 + i), uint8_t(i)});
    return t;
}
Bytes MapColour(int i) { return {uint8_t(i), uint8_t(100 + i), uint8_t(200 + i)}; }

TEST(TgaReader, TrueColour24BitTakesRedFromTheThirdByte) {
    STga t;
    t.width = 64;
    t.height = 64;
    for (int i = 0; i < 64 * 64; ++i)
        t.data.insert(t.data.end(), {uint8_t(i), uint8_t(i >> 4), uint8_t(i >> 8)});
    CImage image;
    ASSERT_TRUE(Read(t.build(), image));
    EXPECT_EQ(TgaStatus(), TgaOk);
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, 64u);
    ASSERT_EQ(image.channels, 3);
    for (uint32_t y : {0u, 1u, 63u})
        for (uint32_t x : {0u, 5u, 63u}) {
            const int i = int(y * 64 + x);  // file order: the first row is the bottom row
            EXPECT_EQ(PixelOf(image, x, y), (Bytes{uint8_t(i >> 8), uint8_t(i >> 4), uint8_t(i)}));
        }
}

TEST(TgaReader, ThirtyTwoBitPixelsDropAlpha) {
    STga t;
    t.depth = 32;
    t.data = {1, 2, 3, 4};
    CImage image;
    ASSERT_TRUE(Read(t.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{3, 2, 1}));
}

TEST(TgaReader, SixteenBitPixelsAreFiveFiveFiveWithBit15Ignored) {
    const struct {
        uint16_t value;
        Bytes rgb;
    } cases[] = {
        {0x7C00, {255, 0, 0}}, {0xFC00, {255, 0, 0}}, {0x03E0, {0, 255, 0}},
        {0x001F, {0, 0, 255}}, {0x4210, {131, 131, 131}}, {0x8000, {0, 0, 0}},
    };
    for (uint8_t depth : {15, 16}) {
        for (const auto& c : cases) {
            STga t;
            t.depth = depth;
            t.data = {uint8_t(c.value), uint8_t(c.value >> 8)};
            CImage image;
            ASSERT_TRUE(Read(t.build(), image));
            EXPECT_EQ(PixelOf(image, 0, 0), c.rgb)
                << std::hex << c.value << " depth " << std::dec << int(depth);
        }
    }
}

TEST(TgaReader, SeventeenByteFileIsTooShort) {
    Bytes file = STga{}.build();
    file.resize(17);
    ExpectRefused(file, "TGA_FILE_SIZE_ERROR");
    ExpectRefused({}, "TGA_FILE_SIZE_ERROR");
}

TEST(TgaReader, ImageTypes) {
    const struct {
        uint8_t type;
        const char* text;
    } cases[] = {
        {3, "TGA_COMPRESSION_NOT_SUPPORTED"},  {11, "TGA_COMPRESSION_NOT_SUPPORTED"},
        {4, "TGA_TYPE_ERROR"},  {5, "TGA_TYPE_ERROR"},  {8, "TGA_TYPE_ERROR"},
        {12, "TGA_TYPE_ERROR"}, {31, "TGA_TYPE_ERROR"}, {34, "TGA_TYPE_ERROR"},
        {255, "TGA_TYPE_ERROR"},
    };
    for (const auto& c : cases) {
        STga t;
        t.imageType = c.type;
        t.depth = 8;
        t.data = {0};
        SCOPED_TRACE(int(c.type));
        ExpectRefused(t.build(), c.text);
    }
    // Huffman-coded colour-mapped types pass the type check but are not read.
    for (uint8_t type : {32, 33}) {
        STga t = Mapped(type, 2);
        t.data = {0};
        ExpectRefused(t.build(), "TGA_COMPRESSION_NOT_SUPPORTED");
    }
}

TEST(TgaReader, TypeZeroHasNoPixels) {
    STga t;
    t.imageType = 0;
    t.width = 5;
    CImage image(2, 2, 4);
    ASSERT_TRUE(Read(t.build(), image));
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_EQ(image.channels, 3);
}

TEST(TgaReader, ColourMappedWith24BitEntriesAnd8BitIndices) {
    STga t = Mapped(1, 3);
    t.width = 3;
    t.height = 2;
    t.data = {2, 0, 1, 1, 1, 0};
    CImage image;
    ASSERT_TRUE(Read(t.build(), image));
    const int expected[2][3] = {{2, 0, 1}, {1, 1, 0}};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(image, x, y), MapColour(expected[y][x]));
}

TEST(TgaReader, SixteenBitMapEntriesAndIndices) {
    STga t;
    t.mapType = 1;
    t.imageType = 1;
    t.mapLength = 300;
    t.entryBits = 16;
    t.map.assign(600, 0);
    t.map[299 * 2 + 1] = 0x7C;  // entry 299: 0x7C00, pure red
    t.depth = 16;
    t.width = 2;
    t.data = {0x2B, 0x01, 0, 0};  // index 299, index 0
    CImage image;
    ASSERT_TRUE(Read(t.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{255, 0, 0}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{0, 0, 0}));
}

TEST(TgaReader, IndexEqualToTheMapLengthIsOutOfBounds) {
    STga t = Mapped(1, 4);
    t.width = 2;
    t.data = {3, 4};
    ExpectRefused(t.build(), "TGA_INDEX_OUT_OF_BOUNDS");
    STga rle = Mapped(9, 4);
    rle.data = {0x80, 4};
    ExpectRefused(rle.build(), "TGA_INDEX_OUT_OF_BOUNDS");
}

// The map holds the entries from the first entry index on and follows the ID field directly:
// with first entry index 2, index 2 is the first stored entry; indices below 2 and past the
// stored entries are out of bounds.
TEST(TgaReader, FirstEntryIndexNamesTheFirstStoredEntry) {
    STga t = Mapped(1, 3);
    t.firstEntry = 2;
    t.id = {'i', 'd'};
    t.width = 3;
    t.data = {2, 3, 4};
    CImage image;
    ASSERT_TRUE(Read(t.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), MapColour(0));
    EXPECT_EQ(PixelOf(image, 1, 0), MapColour(1));
    EXPECT_EQ(PixelOf(image, 2, 0), MapColour(2));
    for (uint8_t index : {0, 1, 5}) {
        t.data = {2, index, 2};
        SCOPED_TRACE(int(index));
        ExpectRefused(t.build(), "TGA_INDEX_OUT_OF_BOUNDS");
    }
    STga rle = Mapped(9, 3);
    rle.firstEntry = 250;
    rle.data = {0x80, 252};
    ASSERT_TRUE(Read(rle.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), MapColour(2));
}

// 15-bit entries take 2 bytes, red in bits 10-14 (bit 15 unused, as for 16 bits).
TEST(TgaReader, FifteenBitMapEntries) {
    STga t;
    t.mapType = 1;
    t.imageType = 1;
    t.mapLength = 2;
    t.entryBits = 15;
    t.map = {0x00, 0x7C, 0x1F, 0x80};  // 0x7C00 red, 0x801F blue with bit 15 set
    t.depth = 8;
    t.width = 2;
    t.data = {0, 1};
    CImage image;
    ASSERT_TRUE(Read(t.build(), image)) << TgaErrorText();
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{255, 0, 0}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{0, 0, 255}));
}

TEST(TgaReader, ColourMapRefusals) {
    STga missing = Mapped(1, 2);
    missing.mapType = 0;
    missing.data = {0};
    ExpectRefused(missing.build(), "TGA_MAP_MISSING");

    for (uint8_t bits : {0, 8, 12, 17, 40}) {
        STga t = Mapped(1, 2);
        t.entryBits = bits;
        t.data = {0};
        SCOPED_TRACE(int(bits));
        ExpectRefused(t.build(), "TGA_INVALID_BPC");
    }

    STga wide = Mapped(1, 2);
    wide.depth = 24;  // 3-byte indices
    wide.data = {0, 0, 0};
    ExpectRefused(wide.build(), "TGA_INVALID_BPP");

    STga cut = Mapped(1, 4);
    cut.map.resize(cut.map.size() - 1);
    ExpectRefused(cut.build(), "TGA_FILE_SIZE_ERROR");

    STga longMap = Mapped(1, 4);
    longMap.mapLength = 60000;
    longMap.data = {0};
    ExpectRefused(longMap.build(), "TGA_FILE_SIZE_ERROR");
}

TEST(TgaReader, PixelDepthRefusals) {
    for (uint8_t depth : {0, 1, 8, 33, 40, 255}) {
        STga t;
        t.depth = depth;
        t.data = Bytes(8, 0);
        SCOPED_TRACE(int(depth));
        ExpectRefused(t.build(), "TGA_INVALID_BPP");
    }
}

TEST(TgaReader, UncompressedDataMustBeComplete) {
    STga t;
    t.width = 2;
    t.data = {1, 2, 3, 4, 5};
    ExpectRefused(t.build(), "TGA_FILE_SIZE_ERROR");
}

TEST(TgaReader, RunLengthPacketsCrossRows) {
    STga t;
    t.imageType = 10;
    t.width = 3;
    t.height = 2;
    // A run of 4 red pixels, then 2 raw pixels (green, blue).
    t.data = {0x83, 0, 0, 255, 0x01, 0, 255, 0, 255, 0, 0};
    CImage image;
    ASSERT_TRUE(Read(t.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{255, 0, 0}));
    EXPECT_EQ(PixelOf(image, 2, 0), (Bytes{255, 0, 0}));
    EXPECT_EQ(PixelOf(image, 0, 1), (Bytes{255, 0, 0}));
    EXPECT_EQ(PixelOf(image, 1, 1), (Bytes{0, 255, 0}));
    EXPECT_EQ(PixelOf(image, 2, 1), (Bytes{0, 0, 255}));
}

// A true-colour file cut inside a packet keeps what it decoded (the rest stays black); a
// colour-mapped one is refused.
TEST(TgaReader, CutShortTrueColourLoadsButCutShortColourMappedFails) {
    STga t;
    t.imageType = 10;
    t.width = 2;
    t.height = 2;
    t.data = {0x02, 1, 2, 3, 4, 5, 6, 7, 8};  // 3 raw pixels announced, 2 and a part given
    CImage image;
    ASSERT_TRUE(Read(t.build(), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{3, 2, 1}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Bytes{6, 5, 4}));
    EXPECT_EQ(PixelOf(image, 0, 1), (Bytes{0, 0, 0}));
    EXPECT_EQ(PixelOf(image, 1, 1), (Bytes{0, 0, 0}));

    STga indexed = Mapped(9, 2);
    indexed.width = 2;
    indexed.height = 2;
    indexed.data = {0x02, 1, 0};  // 3 raw indices announced, 2 given
    ExpectRefused(indexed.build(), "TGA_FILE_SIZE_ERROR");
    indexed.data = {0x81};  // a run without its value
    ExpectRefused(indexed.build(), "TGA_FILE_SIZE_ERROR");
    indexed.data = {0x80, 1};  // ends between packets: what was decoded stays
    CImage partial;
    ASSERT_TRUE(Read(indexed.build(), partial));
    EXPECT_EQ(PixelOf(partial, 0, 0), MapColour(1));
}

// Bytes after the last pixel (the extension area and footer of TGA 2.0 files) are not packets.
TEST(TgaReader, RunLengthDecodingStopsWhenThePictureIsComplete) {
    STga t = Mapped(9, 2);
    t.width = 2;
    t.data = {0x81, 1, 0xFF, 0xEE};  // two pixels of index 1, then bytes that are no packet
    const std::string footer = "TRUEVISION-XFILE.";
    t.data.insert(t.data.end(), footer.begin(), footer.end());
    t.data.push_back(0);
    CImage image;
    ASSERT_TRUE(Read(t.build(), image));
    EXPECT_EQ(PixelOf(image, 1, 0), MapColour(1));
}

TEST(TgaReader, OriginBitsOrientThePicture) {
    // Pixels in file order: 1, 2 / 3, 4 (grey values).
    const struct {
        uint8_t descriptor;
        int bottomLeft, bottomRight, topLeft, topRight;
    } cases[] = {
        {0x00, 1, 2, 3, 4},  // bottom-left origin: the first row is the bottom row
        {0x20, 3, 4, 1, 2},  // top-left
        {0x10, 2, 1, 4, 3},  // bottom-right
        {0x30, 4, 3, 2, 1},  // top-right
        {0xC8, 1, 2, 3, 4},  // interleaving bits and alpha bits are ignored
    };
    for (const auto& c : cases) {
        for (uint8_t type : {2, 10}) {
            STga t;
            t.imageType = type;
            t.width = 2;
            t.height = 2;
            t.descriptor = c.descriptor;
            t.data = type == 2 ? Bytes{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}
                               : Bytes{0x03, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
            CImage image;
            ASSERT_TRUE(Read(t.build(), image));
            SCOPED_TRACE(int(c.descriptor));
            EXPECT_EQ(image.pixel(0, 0)[0], c.bottomLeft);
            EXPECT_EQ(image.pixel(1, 0)[0], c.bottomRight);
            EXPECT_EQ(image.pixel(0, 1)[0], c.topLeft);
            EXPECT_EQ(image.pixel(1, 1)[0], c.topRight);
        }
    }
}

TEST(TgaReader, DimensionsBeyondTheLimitAreRefused) {
    STga t;
    t.imageType = 10;
    t.width = 65535;
    t.height = 65535;
    t.data = {0xFF, 0, 0, 0};
    ExpectRefused(t.build(), "TGA_IMAGE_TOO_LARGE");
    SetPictureByteLimit(11);
    STga small;
    small.width = 2;
    small.height = 2;
    small.data = Bytes(12, 0);
    ExpectRefused(small.build(), "TGA_IMAGE_TOO_LARGE");
    SetPictureByteLimit(0);
}

TEST(TgaReader, FilesAreReadFromDisk) {
    testsupport::TempDir dir;
    STga t;
    t.data = {1, 2, 3};
    testsupport::WriteBytes(dir.file("a.tga"), t.build());
    CImage image;
    ASSERT_TRUE(ReadTga(dir.file("a.tga"), image));
    EXPECT_EQ(PixelOf(image, 0, 0), (Bytes{3, 2, 1}));
    EXPECT_FALSE(ReadTga(dir.file("b.tga"), image));
    EXPECT_EQ(TgaErrorText(), "TGA_FILE_IO_ERROR");
}

}  // namespace
