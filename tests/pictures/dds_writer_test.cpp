// The DDS writer: what it writes reads back through our reader, ImageMagick decodes it to the
// same pixels as our decoder, mip chains are laid out level by level, cube maps keep their
// face slots, and any number of workers writes the same bytes.
#include <gtest/gtest.h>

#include <memory>

#include "imaging/scale_steps.h"
#include "list/byte_reader.h"
#include "pictures/dds_bytes.h"
#include "pictures/dds_reader.h"
#include "pictures/dds_writer.h"
#include "support/temp_dir.h"

using pictures::Bytes;

namespace {

// A face whose every byte differs from its neighbours: value (x * 7 + y * 13 + c * 5 + seed).
std::unique_ptr<CImage> Pattern(uint32_t w, uint32_t h, uint8_t channels, uint8_t seed = 0) {
    auto image = std::make_unique<CImage>(w, h, channels);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c) image->setChannel(x, y, c, uint8_t(x * 7 + y * 13 + c * 5 + seed));
    return image;
}

std::unique_ptr<CImage> Flat(uint32_t w, uint32_t h, const Bytes& pixel) {
    auto image = std::make_unique<CImage>(w, h, uint8_t(pixel.size()));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) image->setPixel(x, y, pixel.data());
    return image;
}

Bytes Encode(const std::vector<const CImage*>& faces, SDdsWriteOptions options) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(EncodeDds(faces, options, bytes, error)) << error;
    return bytes;
}

Bytes Pixels(const CImage& image) { return Bytes(image.data, image.data + image.byteSize()); }

SDdsWriteOptions Options(DdsFormat format, bool mips = true, bool uncompressed = false) {
    SDdsWriteOptions o;
    o.format = format;
    o.mips = mips;
    o.uncompressed = uncompressed;
    return o;
}

}  // namespace

TEST(DdsWriter, DefaultFormatFollowsTheFace) {
    const struct {
        uint8_t channels;
        bool normalMap;
        DdsFormat compressed, uncompressed;
    } cases[] = {
        {1, false, DdsFormat::BC1, DdsFormat::L8},    {2, false, DdsFormat::BC3, DdsFormat::BGRA8},
        {3, false, DdsFormat::BC1, DdsFormat::BGR8},  {4, false, DdsFormat::BC3, DdsFormat::BGRA8},
        {3, true, DdsFormat::BC5, DdsFormat::BGR8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.channels) * 10 + c.normalMap);
        CImage face(4, 4, c.channels);
        face.normalMap = c.normalMap;
        EXPECT_EQ(DefaultDdsFormat(face), c.compressed);
        EXPECT_EQ(ChosenDdsFormat(face, Options(DdsFormat::Unknown, true, true)), c.uncompressed);
        EXPECT_EQ(ChosenDdsFormat(face, Options(DdsFormat::BC4, true, true)), DdsFormat::BC4);
    }
}

// Uncompressed files read back as the faces they were made of (grey and alpha spread to BGRA).
TEST(DdsWriter, UncompressedFacesReadBackUnchanged) {
    for (uint8_t channels : {1, 2, 3, 4}) {
        SCOPED_TRACE(int(channels));
        const auto face = Pattern(5, 3, channels);
        const Bytes file = Encode({face.get()}, Options(DdsFormat::Unknown, true, true));
        CImage back;
        ASSERT_TRUE(ReadDdsMemory(file.data(), file.size(), back)) << DdsErrorText();
        if (channels == 2) {
            auto spread = Pattern(5, 3, 2);
            ASSERT_EQ(back.channels, 4);
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t x = 0; x < 5; ++x) {
                    const uint8_t* p = back.pixel(x, y);
                    const uint8_t* s = spread->pixel(x, y);
                    EXPECT_EQ(Bytes(p, p + 4), (Bytes{s[0], s[0], s[0], s[1]}));
                }
        } else {
            EXPECT_EQ(back.channels, channels);
            EXPECT_EQ(Pixels(back), Pixels(*face));
        }
    }
}

// A 4 x 2 BGRA face: levels 4 x 2, 2 x 1 and 1 x 1, each the halving of the one before.
TEST(DdsWriter, MipChainIsTheHalvingLevelByLevel) {
    const auto face = Pattern(4, 2, 4);
    const Bytes file = Encode({face.get()}, Options(DdsFormat::BGRA8));
    ASSERT_EQ(file.size(), 128u + (8 + 2 + 1) * 4);
    EXPECT_EQ(GetU32le(file.data() + 28), 3u);  // mip count
    auto level = std::unique_ptr<CImage>(face->clone());
    size_t offset = 128;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The level as BGRA rows, top first.
        Bytes expected;
        for (uint32_t row = level->height; row-- > 0;)
            for (uint32_t x = 0; x < level->width; ++x) {
                const uint8_t* p = level->pixel(x, row);
                expected.insert(expected.end(), {p[2], p[1], p[0], p[3]});
            }
        EXPECT_EQ(Bytes(file.begin() + long(offset), file.begin() + long(offset + expected.size())), expected);
        offset += expected.size();
        if (level->height > 1) halve(*level);
        else halveWidth(*level);
    }
    const Bytes top = Encode({face.get()}, Options(DdsFormat::BGRA8, false));
    EXPECT_EQ(top.size(), 128u + 8 * 4);
    EXPECT_EQ(GetU32le(top.data() + 28), 1u);
}

// Constant faces survive block compression exactly; BC5 keeps x and y and rebuilds z.
TEST(DdsWriter, ChannelBlockFormatsReadBack) {
    auto grey = Flat(8, 8, {100});
    auto normal = Flat(8, 8, {200, 60, 207});
    normal->normalMap = true;
    const struct {
        const char* name;
        const CImage* face;
        DdsFormat format;
        uint8_t channels;
        Bytes pixel;
    } cases[] = {
        {"BC4 of grey", grey.get(), DdsFormat::BC4, 1, {100}},
        {"BC5 of a normal map (the default)", normal.get(), DdsFormat::Unknown, 3, {200, 60, 207}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = Encode({c.face}, Options(c.format));
        CImage back;
        ASSERT_TRUE(ReadDdsMemory(file.data(), file.size(), back)) << DdsErrorText();
        EXPECT_EQ(back.channels, c.channels);
        EXPECT_EQ(back.normalMap, c.face->normalMap);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                EXPECT_EQ(Bytes(back.pixel(x, y), back.pixel(x, y) + back.channels), c.pixel);
    }
}

// Six different faces go to DDS and come back in the same slots.
TEST(DdsWriter, CubeMapRoundTripKeepsEveryFace) {
    std::vector<std::unique_ptr<CImage>> faces;
    std::vector<const CImage*> slots;
    for (uint8_t i = 0; i < 6; ++i) {
        faces.push_back(Pattern(8, 8, 3, uint8_t(40 * i)));
        slots.push_back(faces.back().get());
    }
    const Bytes file = Encode(slots, Options(DdsFormat::BGR8));
    EXPECT_EQ(GetU32le(file.data() + 112), 0xFE00u);  // cube map, all six faces
    std::vector<std::unique_ptr<CImage>> back;
    ASSERT_TRUE(ReadDdsFacesMemory(file.data(), file.size(), back)) << DdsErrorText();
    ASSERT_EQ(back.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Pixels(*back[i]), Pixels(*faces[i])) << i;
    // Block-compressed the same way: what is read back writes the same file again.
    const Bytes bc1 = Encode(slots, Options(DdsFormat::BC1));
    ASSERT_TRUE(ReadDdsFacesMemory(bc1.data(), bc1.size(), back)) << DdsErrorText();
    std::vector<const CImage*> decoded;
    for (const auto& f : back) decoded.push_back(f.get());
    std::vector<std::unique_ptr<CImage>> again;
    const Bytes bc1Again = Encode(decoded, Options(DdsFormat::BC1));
    ASSERT_TRUE(ReadDdsFacesMemory(bc1Again.data(), bc1Again.size(), again));
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Pixels(*again[i]), Pixels(*back[i])) << i;
}

TEST(DdsWriter, RefusesWhatNoDdsFileHolds) {
    const auto square = Pattern(8, 8, 3), wide = Pattern(16, 8, 3), other = Pattern(4, 4, 3);
    CImage empty;
    const struct {
        const char* name;
        std::vector<const CImage*> faces;
        const char* error;
    } cases[] = {
        {"two faces", {square.get(), square.get()}, "a DDS file holds one face or the six faces of a cube map, not 2"},
        {"cube of two sizes", {square.get(), square.get(), square.get(), other.get(), square.get(), square.get()},
         "the faces of a cube map must all have the same size"},
        {"cube not square", std::vector<const CImage*>(6, wide.get()), "the faces of a cube map must be square"},
        {"empty face", {&empty}, "a face has no pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        std::string error;
        EXPECT_FALSE(EncodeDds(c.faces, SDdsWriteOptions{}, bytes, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(DdsWriter, EveryWorkerCountWritesTheSameBytes) {
    const auto face = Pattern(256, 128, 4);
    SDdsWriteOptions one = Options(DdsFormat::BC3), many = one;
    one.workers = 1;
    many.workers = 3;
    EXPECT_EQ(Encode({face.get()}, one), Encode({face.get()}, many));
}

// ImageMagick decodes each file we write to the pixels our reader gives.
TEST(DdsWriter, ImageMagickAgreesWithOurDecoder) {
    if (!pictures::HaveImageMagick()) GTEST_SKIP() << "ImageMagick (convert) is not installed";
    testsupport::TempDir dir;
    const auto colour = Pattern(24, 20, 3), alpha = Pattern(24, 20, 4, 9);
    const struct {
        const char* name;
        const CImage* face;
        SDdsWriteOptions options;
    } cases[] = {
        {"BC1", colour.get(), Options(DdsFormat::BC1)},
        {"BC2", alpha.get(), Options(DdsFormat::BC2)},
        {"BC3", alpha.get(), Options(DdsFormat::BC3)},
        {"BC3 without mips", alpha.get(), Options(DdsFormat::BC3, false)},
        {"BGRA", alpha.get(), Options(DdsFormat::BGRA8)},
        {"BGR", colour.get(), Options(DdsFormat::BGR8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".dds");
        std::string error;
        ASSERT_TRUE(SaveDds({c.face}, path, c.options, error)) << error;
        CImage ours;
        ASSERT_TRUE(ReadDds(path, ours)) << DdsErrorText();
        const Bytes theirs = pictures::MagickRgba(path, dir.file("theirs.raw"));
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(pictures::FaceRgba(ours), theirs);
    }
}

// The caps word (offset 108): a texture always; "complex" for anything more than one surface (a
// mip chain or a cube map's six faces, with or without mips); "mipmap" with a chain. The caps2
// word (112) marks cube maps and their six faces; the flags (8) carry the mip count's bit only
// with a chain.
TEST(DdsWriter, CapsWordsSayWhatTheFileHolds) {
    const auto face = Pattern(8, 8, 3);
    const std::vector<const CImage*> one = {face.get()}, cube(6, face.get());
    const struct {
        const char* name;
        const std::vector<const CImage*>* faces;
        bool mips;
        uint32_t caps, caps2, mipCount;
    } cases[] = {
        {"one face, top level only", &one, false, 0x1000, 0, 1},
        {"one face with mips", &one, true, 0x401008, 0, 4},
        {"cube map, top level only", &cube, false, 0x1008, 0xFE00, 1},
        {"cube map with mips", &cube, true, 0x401008, 0xFE00, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const DdsFormat format : {DdsFormat::BC1, DdsFormat::BGR8}) {
            const Bytes file = Encode(*c.faces, Options(format, c.mips));
            ASSERT_GE(file.size(), 128u);
            EXPECT_EQ(GetU32le(file.data() + 108), c.caps);
            EXPECT_EQ(GetU32le(file.data() + 112), c.caps2);
            EXPECT_EQ(GetU32le(file.data() + 28), c.mipCount);
            EXPECT_EQ((GetU32le(file.data() + 8) & 0x20000) != 0, c.mipCount > 1);
        }
    }
}
