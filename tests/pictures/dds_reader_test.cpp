// The DDS reader: hand-made headers of each pixel format, block formats, cube maps, refusals
// with the format named, and files that ImageMagick writes read pixel-exact against its own
// decode.
#include <gtest/gtest.h>

#include <tuple>

#include <memory>

#include "imaging/cube_faces.h"
#include "pictures/dds_bytes.h"
#include "pictures/dds_reader.h"
#include "pictures/image_loader.h"
#include "support/temp_dir.h"

using pictures::Bytes;
using pictures::SDds;

namespace {

// Hands the file over from memory, so a case needs no file on disk. The reason for a refusal is
// not returned here; the tests ask DdsStatus and DdsErrorText for it straight after the call.
bool Read(const Bytes& file, CImage& image) { return ReadDdsMemory(file.data(), file.size(), image); }

// The bytes of a face's pixels, bottom row first.
Bytes Pixels(const CImage& image) { return Bytes(image.data, image.data + image.byteSize()); }

}  // namespace

// A 2 x 2 picture in each uncompressed format. The file's rows come top first, so the face's
// row 0 is the file's second row.
TEST(DdsReader, UncompressedFormatsKeepTheirChannels) {
    // The pixel bytes simply count up from 1, so each expected value shows which file byte it came
    // from and a swapped channel or row cannot go unnoticed.
    const struct {
        const char* name;
        SDds header;
        Bytes data;      // top row, then bottom row
        // The face's channels, not the file's: red-green formats give three with blue 0, and
        // alpha-only formats give two with grey 0.
        uint8_t channels;
        // In the BGRA case the file's second row starts 9, 10, 11, 12. The red mask 0xFF0000 picks
        // the third byte and the blue mask 0xFF the first, so the face starts 11, 10, 9, 12.
        Bytes expected;  // bottom row first
    } cases[] = {
        {"BGRA", pictures::Masks(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 4,
         {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}},
        {"RGBA", pictures::Masks(0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 4,
         {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"BGRX: an alpha mask without the alpha flag is unused", pictures::Masks(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 3,
         {11, 10, 9, 15, 14, 13, 3, 2, 1, 7, 6, 5}},
        {"BGR", pictures::Masks(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3, {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        {"RGB", pictures::Masks(0x40, 24, 0xFF, 0xFF00, 0xFF0000, 0),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
        {"L8", pictures::Masks(0x20000, 8, 0xFF, 0, 0, 0), {1, 2, 3, 4}, 1, {3, 4, 1, 2}},
        {"A8L8", pictures::Masks(0x20001, 16, 0xFF, 0, 0, 0xFF00), {1, 2, 3, 4, 5, 6, 7, 8}, 2, {5, 6, 7, 8, 1, 2, 3, 4}},
        {"R8", pictures::Masks(0x40, 8, 0xFF, 0, 0, 0), {1, 2, 3, 4}, 1, {3, 4, 1, 2}},
        {"RG8", pictures::Masks(0x40, 16, 0xFF, 0xFF00, 0, 0), {1, 2, 3, 4, 5, 6, 7, 8}, 3,
         {5, 6, 0, 7, 8, 0, 1, 2, 0, 3, 4, 0}},
        {"A8", pictures::Masks(0x2, 8, 0, 0, 0, 0xFF), {1, 2, 3, 4}, 2, {0, 3, 0, 4, 0, 1, 0, 2}},
        {"DX10 R8G8B8A8", pictures::Dx10Dds(28), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 4,
         {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"DX10 B8G8R8A8 sRGB", pictures::Dx10Dds(91), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 4,
         {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}},
        {"DX10 B8G8R8X8", pictures::Dx10Dds(88), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 3,
         {11, 10, 9, 15, 14, 13, 3, 2, 1, 7, 6, 5}},
        {"DX10 R8", pictures::Dx10Dds(61), {1, 2, 3, 4}, 1, {3, 4, 1, 2}},
        {"DX10 R8G8", pictures::Dx10Dds(49), {1, 2, 3, 4, 5, 6, 7, 8}, 3, {5, 6, 0, 7, 8, 0, 1, 2, 0, 3, 4, 0}},
        {"DX10 A8", pictures::Dx10Dds(65), {1, 2, 3, 4}, 2, {0, 3, 0, 4, 0, 1, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so the size is set on a copy; SDds starts out as 1 x 1.
        SDds header = c.header;
        header.width = header.height = 2;
        CImage image;
        // An ASSERT, because the checks below would look at the pixels of a face that was not
        // read.
        ASSERT_TRUE(Read(header.build(c.data), image)) << DdsErrorText();
        EXPECT_EQ(image.width, 2u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.channels, c.channels);
        // Holds for the two-channel RG8 and R8G8 cases too; in these tests only the ATI2 and BC5
        // block formats set the flag.
        EXPECT_FALSE(image.normalMap);
        // Comparing vectors compares their lengths as well, so row padding or an extra channel
        // would fail here.
        EXPECT_EQ(Pixels(image), c.expected);
    }
}

// Single blocks whose colours are known without a decoder: end points with every index 0.
TEST(DdsReader, BlockFormatsDecodeThroughTheLibrary) {
    // The end points are little-endian 5:6:5 words: 00 F8 is 0xF800, full red, and 1F 00 is
    // 0x001F, full blue. With the first one larger, the block has four opaque colours, and index 0
    // picks the red.
    const Bytes bc1Red = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};      // colour 0 pure red, > colour 1
    // The same two end points swapped: 0x001F is not above 0xF800, which selects the mode with
    // three colours and a transparent one. Bytes of 0xFF make each 2-bit index 3, so all 16 pixels
    // are transparent black.
    const Bytes bc1Clear = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};  // c0 <= c1, index 3: transparent
    // Two end point bytes, then 48 bits holding sixteen 3-bit indices. Index 0 gives the first end
    // point, 200; the differing second one, 100, would show up if the two were mixed up.
    const Bytes alpha200 = {200, 100, 0, 0, 0, 0, 0, 0};           // a BC4/BC3 alpha block, all end point 0
    const Bytes alpha60 = {60, 10, 0, 0, 0, 0, 0, 0};
    // BC2 stores alpha directly with 4 bits a pixel, and 0xF widens to 255.
    const Bytes bc2Alpha = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The order of the arguments matters: BC2 and BC3 keep the alpha block before the colour
    // block, and BC5 keeps x before y. The first block is taken by value, so appending leaves the
    // shared constants as they are.
    auto join = [](Bytes a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); return a; };
    const struct {
        const char* name;
        SDds header;
        Bytes block;
        uint8_t channels;
        bool normalMap;
        // One pixel is enough for the whole face, because each block here is a single flat colour.
        Bytes pixel;
    } cases[] = {
        {"DXT1 opaque: three channels", pictures::FourCCDds("DXT1"), bc1Red, 3, false, {255, 0, 0}},
        {"DXT1 with its transparent colour: four", pictures::FourCCDds("DXT1"), bc1Clear, 4, false, {0, 0, 0, 0}},
        {"DXT3", pictures::FourCCDds("DXT3"), join(bc2Alpha, bc1Red), 4, false, {255, 0, 0, 255}},
        {"DXT5", pictures::FourCCDds("DXT5"), join(alpha200, bc1Red), 4, false, {255, 0, 0, 200}},
        {"DX10 BC3", pictures::Dx10Dds(77), join(alpha200, bc1Red), 4, false, {255, 0, 0, 200}},
        {"ATI1", pictures::FourCCDds("ATI1"), alpha200, 1, false, {200}},
        {"DX10 BC4", pictures::Dx10Dds(80), alpha200, 1, false, {200}},
        // x = y = 128 is the normal (0, 0, 1): z rebuilt as 255. x = 200, y = 60: 0.567, -0.535,
        // z = sqrt(1 - 0.321 - 0.287) = 0.626 -> trunc(0.626 * 127 + 128) = 207.
        {"ATI2 flat", pictures::FourCCDds("ATI2"), join(Bytes{128, 0, 0, 0, 0, 0, 0, 0}, Bytes{128, 0, 0, 0, 0, 0, 0, 0}), 3, true, {128, 128, 255}},
        {"DX10 BC5 tilted", pictures::Dx10Dds(83), join(alpha200, alpha60), 3, true, {200, 60, 207}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDds header = c.header;
        // A 4 x 4 face is exactly one block, so the 8 or 16 bytes of the case are the complete
        // pixel data.
        header.width = header.height = 4;
        CImage image;
        ASSERT_TRUE(Read(header.build(c.block), image)) << DdsErrorText();
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.normalMap, c.normalMap);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                EXPECT_EQ(Bytes(image.pixel(x, y), image.pixel(x, y) + image.channels), c.pixel) << x << "," << y;
    }
}

// A block picture whose sides are no multiple of 4 keeps its own size; the rows of the first
// block row are the picture's top rows.
TEST(DdsReader, PartialBlocksAndRowOrder) {
    // ATI1 takes 8 bytes a block. 5 x 6 pixels round up to 2 x 2 blocks, which makes 32 bytes of
    // data.
    SDds header = pictures::FourCCDds("ATI1");
    header.width = 5, header.height = 6;
    // Block row 0 (top 4 rows) 10, block row 1 (bottom 2 rows) 90; two blocks per row.
    const Bytes top = {10, 0, 0, 0, 0, 0, 0, 0}, bottom = {90, 0, 0, 0, 0, 0, 0, 0};
    Bytes data;
    for (const Bytes* b : {&top, &top, &bottom, &bottom}) data.insert(data.end(), b->begin(), b->end());
    CImage image;
    ASSERT_TRUE(Read(header.build(data), image)) << DdsErrorText();
    ASSERT_EQ(image.width, 5u);
    ASSERT_EQ(image.height, 6u);
    // Column 4 lies in the second block of its row, so this also checks the step between blocks.
    // File rows 4 and 5 hold 90 and become face rows 1 and 0. Flipping the padded 8 rows instead
    // of the real 6 would put 90 in rows 2 and 3 as well.
    for (uint32_t y = 0; y < 6; ++y) EXPECT_EQ(*image.pixel(4, y), y < 2 ? 90 : 10) << y;
}

// Six 2 x 2 L8 faces with a mip level each (so each face's data is 4 + 1 bytes): the direction
// d holds the value 10 (d + 1) and lands in the slot CubeFaceOrder gives.
TEST(DdsReader, CubeMapFacesLandInTheCrossSlots) {
    for (bool dx10 : {false, true}) {
        SCOPED_TRACE(dx10 ? "DX10" : "legacy");
        SDds header = dx10 ? pictures::Dx10Dds(61) : pictures::Masks(0x20000, 8, 0xFF, 0, 0, 0);
        header.width = header.height = 2;
        // Faces therefore start 5 bytes apart. A reader that stepped only over the top level, 4
        // bytes, would begin the second face on the first one's 0 byte.
        header.mips = 2;
        // 0x200 marks a cube map and 0xFC00 sets the six bits that say which faces are present.
        header.caps2 = 0x200 | 0xFC00;
        // The cube flag of the DX10 extension. build writes it only when dx10 is set, so it has no
        // effect on the legacy pass.
        header.misc = 0x4;
        Bytes data;
        for (uint8_t d = 0; d < 6; ++d) {
            for (int i = 0; i < 4; ++i) data.push_back(uint8_t(10 * (d + 1)));
            data.push_back(0);  // the 1 x 1 level, never read
        }
        std::vector<std::unique_ptr<CImage>> faces;
        const Bytes file = header.build(data);
        ASSERT_TRUE(ReadDdsFacesMemory(file.data(), file.size(), faces)) << DdsErrorText();
        ASSERT_EQ(faces.size(), 6u);
        for (uint8_t d = 0; d < 6; ++d) EXPECT_EQ(faces[CubeFaceOrder[d]]->data[0], 10 * (d + 1)) << int(d);
        // +Y sits above the centre of the cross, -Y below it.
        EXPECT_EQ(faces[3]->data[0], 30);
        // These slots are written out as numbers rather than looked up, so a wrong CubeFaceOrder
        // cannot agree with itself: direction 3 holds 10 * (3 + 1) = 40 and belongs in slot 2.
        EXPECT_EQ(faces[2]->data[0], 40);
        // The one-face entry gives the first slot, +X.
        CImage first;
        ASSERT_TRUE(Read(file, first));
        EXPECT_EQ(first.data[0], 10);
        // A file one byte short of the last face's top level is refused.
        const Bytes cut(file.begin(), file.end() - 2);
        // Two bytes are cut because the very last one is only the sixth face's 1 x 1 level; the
        // one before it is the last pixel of that face's top level.
        EXPECT_FALSE(ReadDdsFacesMemory(cut.data(), cut.size(), faces));
        EXPECT_EQ(DdsStatus(), DdsFileSizeError);
    }
}

TEST(DdsReader, RefusesWhatItDoesNotReadNamingIt) {
    // Changes one or more fields of a ready header inside the table. The header comes in by value,
    // and `auto` lets each row pass its own lambda.
    auto with = [](SDds d, auto change) { change(d); return d; };
    const struct {
        const char* name;
        SDds header;
        const char* text;
    } cases[] = {
        {"BC6H typeless", pictures::Dx10Dds(94), "DDS: BC6H is not supported"},
        {"BC6H", pictures::Dx10Dds(95), "DDS: BC6H is not supported"},
        {"BC6H signed", pictures::Dx10Dds(96), "DDS: BC6H is not supported"},
        {"half floats", pictures::Dx10Dds(10), "DDS: R16G16B16A16_FLOAT is not supported"},
        {"BC5 signed", pictures::Dx10Dds(84), "DDS: BC5_SNORM is not supported"},
        {"unnamed DXGI", pictures::Dx10Dds(500), "DDS: DXGI format 500 is not supported"},
        {"DXT2", pictures::FourCCDds("DXT2"), "DDS: DXT2 is not supported"},
        {"a Direct3D number", with(pictures::FourCCDds("DXT1"), [](SDds& d) { d.fourCC = 113; }),
         "DDS: D3D format 113 is not supported"},
        {"R5G6B5", pictures::Masks(0x40, 16, 0xF800, 0x7E0, 0x1F, 0), "DDS: 16-bit masks F800/7E0/1F/0 is not supported"},
        {"array", with(pictures::Dx10Dds(28), [](SDds& d) { d.arraySize = 2; }), "DDS: texture arrays are not supported"},
        {"DX10 volume", with(pictures::Dx10Dds(28), [](SDds& d) { d.dimension = 4; }), "DDS: volume textures are not supported"},
        {"legacy volume", with(pictures::FourCCDds("DXT1"), [](SDds& d) { d.caps2 = 0x200000; d.depth = 4; }),
         "DDS: volume textures are not supported"},
        {"cube without all faces", with(pictures::FourCCDds("DXT1"), [](SDds& d) { d.caps2 = 0x200 | 0x400; }),
         "DDS: a cube map without all six faces is not supported"},
        // Headers that contradict themselves: refused with the contradiction named.
        {"more mip levels than a 4 x 4 face has", with(pictures::FourCCDds("DXT1"), [](SDds& d) { d.mips = 4; }),
         "DDS: 4 mip levels, more than a 4 x 4 face has (3)"},
        {"a chain of 2^32 levels", with(pictures::FourCCDds("DXT1"), [](SDds& d) { d.mips = 0xFFFFFFFF; }),
         "DDS: 4294967295 mip levels, more than a 4 x 4 face has (3)"},
        {"pixel format of 24 bytes", with(pictures::FourCCDds("DXT1"), [](SDds& d) { d.pfSize = 24; }),
         "DDS: the pixel format's size is 24 bytes, not 32"},
        {"pixel format of 0 bytes", with(pictures::Masks(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0), [](SDds& d) { d.pfSize = 0; }),
         "DDS: the pixel format's size is 0 bytes, not 32"},
        {"DX10 array of none", with(pictures::Dx10Dds(28), [](SDds& d) { d.arraySize = 0; }),
         "DDS: a DX10 header with an array size of 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDds header = c.header;
        header.width = header.height = 4;
        CImage image;
        // 384 bytes are more than a 4 x 4 picture in these formats needs, so the refusal must come
        // from the header and not from a short file.
        EXPECT_FALSE(Read(header.build(Bytes(64 * 6, 0)), image));
        // Unsupported formats and contradictory headers share this status, so only the text below
        // tells them apart.
        EXPECT_EQ(DdsStatus(), DdsNotSupported);
        EXPECT_EQ(DdsErrorText(), c.text);
        EXPECT_EQ(image.data, nullptr);
    }
}

// The longest chain a face has is read: 4 x 4 has 3 levels (4, 2, 1), an 8 x 2 face 4.
TEST(DdsReader, AFullMipChainIsNoContradiction) {
    // The longer side sets the length: 8 x 2, 4 x 1, 2 x 1, 1 x 1 are four levels. In DXT1 these
    // take 2 + 1 + 1 + 1 blocks, 40 bytes, so 64 bytes are enough for each size listed.
    for (const auto& [w, h, mips] : {std::tuple{4u, 4u, 3u}, std::tuple{8u, 2u, 4u}, std::tuple{1u, 1u, 1u}}) {
        SDds header = pictures::FourCCDds("DXT1");
        header.width = w, header.height = h, header.mips = mips;
        CImage image;
        EXPECT_TRUE(Read(header.build(Bytes(64, 0)), image)) << w << "x" << h << " " << DdsErrorText();
        // One level too many would still fit: 8 x 2 with a fifth level needs 48 of the 64 bytes.
        // The refusal is thus about the count and not the file size.
        header.mips = mips + 1;
        EXPECT_FALSE(Read(header.build(Bytes(64, 0)), image)) << w << "x" << h;
    }
}

TEST(DdsReader, ShortAndForeignFilesFailCleanly) {
    SDds header = pictures::FourCCDds("DXT5");
    header.width = header.height = 8;
    // 8 x 8 pixels in DXT5 are four blocks of 16 bytes, exactly these 64, so taking away a single
    // byte makes the file too short.
    const Bytes whole = header.build(Bytes(64, 7));
    CImage image;
    // The uncut file must read first; otherwise the failures below could have another cause than
    // the cut.
    ASSERT_TRUE(Read(whole, image));
    // 4 bytes of magic, a 124-byte header and a 20-byte extension, 148 in all. The case that keeps
    // 130 ends two bytes into the extension.
    const Bytes dx10 = pictures::Dx10Dds(28).build({});
    const struct {
        const char* name;
        Bytes file;
        int status;
    } cases[] = {
        {"one byte of pixels short", Bytes(whole.begin(), whole.end() - 1), DdsFileSizeError},
        {"header cut", Bytes(whole.begin(), whole.begin() + 100), DdsFileSizeError},
        {"magic only", Bytes(whole.begin(), whole.begin() + 4), DdsFileSizeError},
        {"not DDS", Bytes(200, 'x'), DdsNotDds},
        {"DX10 extension cut", Bytes(dx10.begin(), dx10.begin() + 130),
         DdsFileSizeError},
        {"sides beyond every limit", [] { SDds d = pictures::FourCCDds("DXT1"); d.width = d.height = 0xFFFFFFFF; return d.build(Bytes(8)); }(),
         DdsImageTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new image for each case, because the one above already holds the pixels of the whole
        // file.
        CImage untouched;
        EXPECT_FALSE(Read(c.file, untouched));
        // The huge sides come with only 8 bytes of data, yet must report the size limit rather
        // than a short file. They also catch 32-bit rounding: 0xFFFFFFFF + 3 wraps to 2, which
        // would make zero blocks.
        EXPECT_EQ(DdsStatus(), c.status);
        EXPECT_EQ(untouched.data, nullptr);
    }
}

TEST(DdsReader, LoaderTakesDdsByExtensionAndKeepsTheNormalMapFlag) {
    testsupport::TempDir dir;
    SDds header = pictures::FourCCDds("ATI2");
    header.width = header.height = 4;
    // The upper-case extension is deliberate: the loader has to recognise it as well as the
    // lower-case one used further down.
    const std::string path = dir.file("bumps.DDS");
    // 16 bytes are the one block a 4 x 4 ATI2 face needs. Their values hardly matter, as only the
    // flag and the channel count are checked.
    testsupport::WriteBytes(path, header.build(Bytes(16, 128)));
    // The loader returns a plain pointer; the unique_ptr takes it at once, so the image is freed
    // even when the ASSERT below leaves the test.
    std::unique_ptr<CImage> image(LoadNewImage(path));
    ASSERT_TRUE(image) << ImageLoadErrorText();
    EXPECT_TRUE(image->normalMap);
    EXPECT_EQ(image->channels, 3);

    std::vector<std::unique_ptr<CImage>> faces;
    const std::string refused = dir.file("new.dds");
    // The header keeps its 1 x 1 size and 16 bytes make a full block, so the format is the only
    // reason to refuse.
    testsupport::WriteBytes(refused, pictures::Dx10Dds(95).build(Bytes(16)));
    EXPECT_FALSE(LoadImageFaces(refused, faces));
    // The DDS reader's own text has to come through the loader unchanged.
    EXPECT_EQ(ImageLoadErrorText(), "DDS: BC6H is not supported");
    EXPECT_TRUE(faces.empty());
}

// ImageMagick writes DXT1, DXT3, DXT5 and uncompressed files; each must read as ImageMagick
// itself decodes it.
TEST(DdsReader, FilesImageMagickWritesReadAsItDecodesThem) {
    if (!pictures::HaveImageMagick()) GTEST_SKIP() << "ImageMagick (convert) is not installed";
    testsupport::TempDir dir;
    // A picture with gradients, edges and partly transparent parts, of a size that is no
    // multiple of 4, so that partial blocks are written too.
    const std::string source = dir.file("source.png");
    // Colour runs from top to bottom, while the second gradient, turned on its side, becomes the
    // alpha. The `!` forces exactly 37 x 22 after the turn, ignoring the aspect ratio, so both
    // layers match in size.
    ASSERT_TRUE(pictures::RunCommand("convert -size 37x22 gradient:red-blue \\( -size 37x22 gradient:white-black -rotate 90 -resize 37x22! \\) "
                                     "-compose CopyOpacity -composite '" + source + "'"));
    const struct {
        const char* name;
        const char* options;
        uint8_t channels;
    } cases[] = {
        {"DXT1", "-define dds:compression=dxt1 -alpha off", 3},
        {"DXT3", "-define dds:compression=dxt3", 4},
        {"DXT5", "-define dds:compression=dxt5", 4},
        {"uncompressed with alpha", "-define dds:compression=none", 4},
        {"uncompressed without alpha", "-define dds:compression=none -alpha off", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dds = dir.file(std::string(c.name) + ".dds");
        // The case name becomes the file name and may contain spaces, hence the quotes around the
        // paths.
        ASSERT_TRUE(pictures::RunCommand("convert '" + source + "' " + c.options + " '" + dds + "'"));
        // The expected pixels are decoded from the DDS file and not taken from the source picture,
        // since DXT compression loses detail.
        const Bytes expected = pictures::MagickRgba(dds, dir.file("expected.raw"));
        // An empty result means that convert failed, which must not pass for a picture to compare
        // with.
        ASSERT_FALSE(expected.empty());
        CImage image;
        ASSERT_TRUE(ReadDds(dds, image)) << DdsErrorText();
        EXPECT_EQ(image.width, 37u);
        EXPECT_EQ(image.height, 22u);
        EXPECT_EQ(image.channels, c.channels);
        // FaceRgba turns the face's rows top first and gives three-channel faces an alpha of 255,
        // so both sides are 37 * 22 * 4 = 3256 bytes in the same order.
        EXPECT_EQ(pictures::FaceRgba(image), expected);
    }
}
