// Random archive trees, built from a fixed seed, survive save, read-back and unpacking exactly:
// the same folders, names, face order, packed records and pixels; a second save of what was
// read is byte-identical to the first.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "document/document.h"
#include "codec/face_pack.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// Every draw goes through operator() of the engine, whose sequence the standard fixes, so the
// cases are the same with every library.
class CDraw {
public:
    explicit CDraw(uint32_t seed) : engine(seed) {}
    uint32_t below(uint32_t n) { return uint32_t(engine() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }

private:
    std::mt19937 engine;
};

// Names that collide often: short, shared prefixes, upper and lower case, Latin-1 and full
// 8-byte names.
std::string ClashProneName(CDraw& draw) {
    static const char* const names[] = {"a", "b", "A", "ab", "aB", "abc", "a\xe9", "\xe9t\xe9",
                                        "12345678", "1234567", "stone", "stone_1", "a b", "z"};
    return names[draw.below(sizeof names / sizeof *names)];
}

const CompressionMode Modes[] = {CompressionMode::None, CompressionMode::Sector, CompressionMode::BZ2,
                                 CompressionMode::Auto};

// Pixels that each codec finds something in: flat areas, a few colours, and noise.
CImage* RandomFace(CDraw& draw) {
    const uint32_t w = 1u << draw.below(9), h = 1u << draw.below(9);
    const uint8_t channels = uint8_t(1 + draw.below(4));
    auto* image = new CImage(w, h, channels);
    const uint32_t style = draw.below(3);
    for (uint64_t i = 0; i < image->byteSize(); ++i) {
        switch (style) {
            case 0: image->data[i] = uint8_t(i / 97); break;
            case 1: image->data[i] = uint8_t(draw.below(4) * 60); break;
            default: image->data[i] = uint8_t(draw.below(256)); break;
        }
    }
    image->normalMap = channels == 3 && draw.chance(30);
    return image;
}

void FillFolder(CTexFolder& folder, CDraw& draw, uint32_t depth) {
    const uint32_t textures = draw.below(4);
    for (uint32_t i = 0; i < textures; ++i) {
        const std::string name = ClashProneName(draw);
        if (folder.textures.find(name)) continue;
        auto* texture = new CTexture;
        texture->name = name;
        folder.textures.insert(texture);
        const uint32_t faces = draw.below(4);
        for (uint32_t f = 0; f < faces; ++f) {
            SFace* face = texture->appendFace(RandomFace(draw));
            ASSERT_TRUE(PackFace(*face, Modes[draw.below(4)]));
        }
    }
    if (depth == 0) return;
    const uint32_t subfolders = draw.below(3);
    for (uint32_t i = 0; i < subfolders; ++i) {
        const std::string name = ClashProneName(draw);
        if (folder.find(name)) continue;
        FillFolder(*folder.findOrCreate(name), draw, depth - 1);
    }
}

void ExpectSameFolder(const CTexFolder& expected, const CTexFolder& actual, const std::string& path) {
    ASSERT_EQ(expected.count(), actual.count()) << path;
    ASSERT_EQ(expected.textures.count(), actual.textures.count()) << path;
    for (uint32_t i = 0; i < expected.textures.count(); ++i) {
        const CTexture& a = *expected.textures.at(i);
        const CTexture& b = *actual.textures.at(i);
        const std::string where = path + "/" + a.name;
        ASSERT_EQ(a.name, b.name) << where;
        ASSERT_EQ(a.faceCount, b.faceCount) << where;
        for (uint32_t f = 0; f < a.faceCount; ++f) {
            const SFace& x = a.faces[f];
            const SFace& y = b.faces[f];
            ASSERT_EQ(x.packedSize, y.packedSize) << where << ":" << f;
            EXPECT_EQ(std::memcmp(x.packed, y.packed, x.packedSize), 0) << where << ":" << f;
            ASSERT_NE(y.image, nullptr) << where << ":" << f;
            ASSERT_EQ(x.image->width, y.image->width) << where << ":" << f;
            ASSERT_EQ(x.image->height, y.image->height) << where << ":" << f;
            ASSERT_EQ(x.image->channels, y.image->channels) << where << ":" << f;
            EXPECT_EQ(x.image->normalMap, y.image->normalMap) << where << ":" << f;
            EXPECT_EQ(std::memcmp(x.image->data, y.image->data, x.image->byteSize()), 0) << where << ":" << f;
        }
    }
    for (uint32_t i = 0; i < expected.count(); ++i) {
        ASSERT_EQ(expected.at(i)->name, actual.at(i)->name) << path;
        ExpectSameFolder(*expected.at(i), *actual.at(i), path + "/" + expected.at(i)->name);
    }
}

class ArchivePropertyTest : public ::testing::TestWithParam<uint32_t> {
protected:
    TempDir dir;
    CDocument document;
};

TEST_P(ArchivePropertyTest, RandomTreesRoundTripExactly) {
    CDraw draw(GetParam());
    CTexFolder tree;
    FillFolder(tree, draw, 3);
    const std::string content = draw.chance(50) ? "notes \xe9\n" : "";
    const std::string first = dir.file("first.plq"), second = dir.file("second.plq");
    ASSERT_TRUE(WriteArchiveFile(first, tree, content).saved);

    document.archiveFileName = first;
    const ReopenResult opened = Reopen(document);
    if (tree.count() == 0 && tree.textures.count() == 0) {
        EXPECT_EQ(opened, ReopenResult::NoArchive);  // nothing to show
        return;
    }
    // A tree whose textures have no faces opens with nothing queued; either way the load ends.
    FinishLoad(document);
    EXPECT_EQ(document.contentText, content);
    ExpectSameFolder(tree, document.rootFolder, "");
    ASSERT_TRUE(WriteArchiveFile(second, document.rootFolder, document.contentText).saved);
    EXPECT_EQ(ReadBytes(first), ReadBytes(second));
}

// 40 trees, each from its own seed, so a failure names the seed that reproduces it.
INSTANTIATE_TEST_SUITE_P(Seeds, ArchivePropertyTest, ::testing::Range(1u, 41u));

}  // namespace

namespace {

// Every mode gives back the exact pixels, on every shape a record can hold up to 256 a side
// (square or not, below and above the Sector codec's 64-pixel minimum) and every channel count,
// through save, reopen and the load.
TEST(ArchiveModes, EveryModeRoundTripsPixelsExactly) {
    CDraw draw(99);
    CTexFolder tree;
    const char* const modeNames[] = {"none", "sector", "bz2", "auto"};
    for (uint32_t m = 0; m < 4; ++m) {
        CTexture* texture = tree.textures.findOrCreate(modeNames[m]);
        for (uint32_t w = 1; w <= 256; w *= 4)
            for (uint32_t h : {w, w * 2 > 256 ? 1u : w * 2})
                for (uint8_t channels = 1; channels <= 4; ++channels) {
                    auto* image = new CImage(w, h, channels);
                    // Half flat, half noise of four levels, so that every method has something to gain.
                    for (uint64_t i = 0; i < image->byteSize(); ++i)
                        image->data[i] = i < image->byteSize() / 2 ? uint8_t(i / 512) : uint8_t(draw.below(4) * 60);
                    image->normalMap = channels == 3 && w == h;
                    SFace* face = texture->appendFace(image);
                    ASSERT_TRUE(PackFace(*face, Modes[m]));
                }
    }
    TempDir dir;
    const std::string path = dir.file("modes.plq");
    ASSERT_TRUE(WriteArchiveFile(path, tree, "").saved);
    CDocument document;
    document.archiveFileName = path;
    ASSERT_EQ(Reopen(document), ReopenResult::Loading);
    EXPECT_TRUE(FinishLoad(document).empty());
    ExpectSameFolder(tree, document.rootFolder, "");
    // The Sector mode really used the Sector codec where it applies, so its decoder was tried.
    const CTexture* sector = document.rootFolder.textures.find("sector");
    ASSERT_NE(sector, nullptr);
    uint32_t sectorFaces = 0;
    for (uint32_t f = 0; f < sector->faceCount; ++f) sectorFaces += (sector->faces[f].packed[7] & MethodMask) == MethodSector;
    EXPECT_GT(sectorFaces, 0u);
}

}  // namespace
