// Cube maps from pictures: directions read from file names, six files put in slot order, one
// cross or strip split, refusals with their reasons, and the faces as a new texture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "imaging/cube_layout.h"
#include "pictures/cube_pictures.h"
#include "pictures/png_reader.h"
#include "pictures/png_writer.h"
#include "support/temp_dir.h"

namespace {

// A direction counts only as the last part of the file name, in any letter case, once the folder
// and the last extension are gone. So "px/photo.png" has none, "px.png.bak" ends in "png", and
// "skyposx.png" lacks a separator before the word. The signed forms need no separator:
// "cube+Y.png" is +Y.
TEST(CubePictures, FileNamesNameTheirDirectionInEveryNamingScheme) {
    const struct {
        const char* path;
        int direction;  // -1: none
    } cases[] = {
        {"posx.png", CubePosX},        {"NEGX.jpg", CubeNegX},         {"/a/b.c/sky_posy.png", CubePosY},
        {"sky-negy.tga", CubeNegY},    {"PZ.bmp", CubePosZ},           {"sky_nz.webp", CubeNegZ},
        {"right.png", CubePosX},       {"Left.png", CubeNegX},         {"sky_top.jpg", CubePosY},
        {"sky bottom.png", CubeNegY},  {"Front.PNG", CubePosZ},        {"sky.back.png", CubeNegZ},
        {"+x.png", CubePosX},          {"sky-x.png", CubeNegX},        {"cube+Y.png", CubePosY},
        {"-y.png", CubeNegY},          {"_+z.png", CubePosZ},          {"-Z.png", CubeNegZ},
        {"skyposx.png", -1},           {"wallpaper.png", -1},          {"topaz.png", -1},
        {"sky_posx_2.png", -1},        {"px/photo.png", -1},           {"px.png.bak", -1},
    };
    for (const auto& c : cases) {
        const auto direction = CubeDirectionOfName(c.path);
        // The branch keeps -1 from being cast to a CubeDirection; for those names the returned
        // optional must be empty.
        if (c.direction < 0)
            EXPECT_FALSE(direction) << c.path;
        else
            EXPECT_EQ(direction, std::optional<CubeDirection>(CubeDirection(c.direction))) << c.path;
    }
    // The folder, the extension, the direction and the mark before it all go, while the letter
    // case of the rest stays. In "night-x.png" the minus belongs to the direction, and a name that
    // is nothing but a direction leaves an empty string.
    EXPECT_EQ(CubeNameWithoutDirection("/x/Sky_PosX.png"), "Sky");
    EXPECT_EQ(CubeNameWithoutDirection("night-x.png"), "night");
    EXPECT_EQ(CubeNameWithoutDirection("posx.png"), "");
    // "Mountains" has nine letters and comes back as its first eight. Where removing the direction
    // leaves nothing, the texture is called "cube".
    EXPECT_EQ(CubeTextureName("/x/Mountains_PosX.png"), "Mountain");
    EXPECT_EQ(CubeTextureName("/x/right.png"), "cube");
}

TEST(CubePictures, SixFilesAreOrderedBySlotAndBadSetsAreRefusedWithTheReason) {
    std::vector<std::string> bySlot;
    std::string reason;
    ASSERT_TRUE(OrderCubeFiles({"d/back.png", "d/top.png", "d/left.png", "d/front.png", "d/bottom.png", "d/right.png"},
                               bySlot, reason))
        << reason;
    // Slots: +X, -X, -Y, +Y, +Z, -Z (imaging/cube_faces.h).
    EXPECT_EQ(bySlot, (std::vector<std::string>{"d/right.png", "d/left.png", "d/bottom.png", "d/top.png",
                                                 "d/front.png", "d/back.png"}));

    // One case for each way a set can fail: a name without a direction, a direction given twice
    // through different naming schemes, and a wrong number of files. The second set has six files,
    // so only the repeated +X, and with it the absent -X, is wrong.
    const struct {
        std::vector<std::string> files;
        const char* reasonPart;
    } refusals[] = {
        {{"px.png", "nx.png", "py.png", "ny.png", "pz.png", "sky.png"}, "sky.png names no direction"},
        {{"px.png", "right.png", "py.png", "ny.png", "pz.png", "nz.png"}, "px.png and right.png both name +X"},
        {{"px.png", "nx.png", "py.png", "ny.png", "pz.png"}, "not 5"},
    };
    for (const auto& r : refusals) {
        // A fresh string for each case, so that text left by an earlier refusal cannot satisfy the
        // search.
        std::string why;
        EXPECT_FALSE(OrderCubeFiles(r.files, bySlot, why));
        EXPECT_NE(why.find(r.reasonPart), std::string::npos) << why;
    }
}

// GoogleTest builds a new fixture object for each test, so every test writes its pictures to a
// temporary folder of its own. Within one test the file names must differ, or a later picture
// replaces an earlier one.
class CubeFilesTest : public ::testing::Test {
protected:
    // A square face of `side` whose bytes tell `seed`, position and channel apart.
    static std::unique_ptr<CImage> Face(uint32_t side, uint8_t seed, uint8_t channels = 3) {
        auto face = std::make_unique<CImage>(side, side, channels);
        // The sum wraps at 256, and as 5 is odd a value returns only after 256 bytes. A face of 8
        // x 8 x 3 = 192 bytes therefore has no repeats, and a turned or mirrored face cannot
        // compare equal.
        for (uint64_t i = 0; i < face->byteSize(); ++i) face->data[i] = uint8_t(seed + i * 5);
        return face;
    }
    // One flat value throughout, for tests in which only the size of a picture matters.
    static std::unique_ptr<CImage> Plain(uint32_t width, uint32_t height) {
        auto image = std::make_unique<CImage>(width, height, 3);
        std::memset(image->data, 50, size_t(image->byteSize()));
        return image;
    }
    std::string save(const CImage& image, const std::string& name) {
        std::string error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string. A failed save is reported and the test goes on.
        EXPECT_TRUE(SavePng(image, dir.file(name), error)) << error;
        return dir.file(name);
    }
    testsupport::TempDir dir;
};

TEST_F(CubeFilesTest, OneCrossAndSixNamedFilesGiveTheSameFaces) {
    std::vector<std::unique_ptr<CImage>> faces;
    // The seeds are 0, 40, ... 200, which still fit a byte, so bytes at the same position differ
    // between any two faces and an exchanged slot is noticed.
    for (uint8_t i = 0; i < 6; ++i) faces.push_back(Face(8, uint8_t(i * 40)));
    // The pointers only borrow: `faces` keeps ownership and must stay unchanged while they are in
    // use. Their index is the slot.
    const CImage* pointers[6];
    for (int i = 0; i < 6; ++i) pointers[i] = faces[i].get();
    std::string reason;
    const auto cross = AssembleCubePicture(pointers, CubeLayout::VerticalCross, reason);
    ASSERT_TRUE(cross) << reason;
    const std::string crossFile = save(*cross, "cross.png");
    // Listed by slot, which puts -Y before +Y, so that names[i] belongs to faces[i].
    const char* names[6] = {"sky_px.png", "sky_nx.png", "sky_ny.png", "sky_py.png", "sky_pz.png", "sky_nz.png"};
    std::vector<std::string> six;
    // Given in an order of their own: the names decide.
    for (int i : {5, 3, 0, 2, 4, 1}) six.push_back(save(*faces[i], names[i]));

    for (const auto& files : {std::vector<std::string>{crossFile}, six}) {
        const auto loaded = LoadCubeFaces(files, reason);
        // A refusal gives an empty vector, so the size has to be settled before the loop indexes
        // it.
        ASSERT_EQ(loaded.size(), 6u) << reason;
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(loaded[i]->byteSize(), faces[i]->byteSize());
            EXPECT_EQ(0, std::memcmp(loaded[i]->data, faces[i]->data, size_t(faces[i]->byteSize()))) << "slot " << i;
        }
    }
}

TEST_F(CubeFilesTest, PicturesThatAreNoCubeMapAreRefusedWithTheReason) {
    const std::string wide = save(*Plain(10, 3), "wide.png");
    // Six files named `prefix`_px ... `prefix`_nz: five faces of 4 x 4 and the last as given.
    const auto set = [&](const std::string& prefix, const CImage& last, uint32_t width = 4, uint32_t height = 4) {
        std::vector<std::string> files;
        for (const char* n : {"_px.png", "_nx.png", "_py.png", "_ny.png", "_pz.png"})
            files.push_back(save(*Plain(width, height), prefix + n));
        files.push_back(save(last, prefix + "_nz.png"));
        return files;
    };
    // Five faces of 4 x 4 and one of 8 x 8: each is square, so only the differing size can be the
    // reason.
    const std::vector<std::string> oddSize = set("a", *Face(8, 2));
    // All six are 4 x 2, so they do share one size and the refusal has to come from the shape.
    const std::vector<std::string> notSquare = set("b", *Plain(4, 2), 4, 2);
    std::vector<std::string> unreadable = set("c", *Face(4, 1));
    // The last file is overwritten with three bytes that are no PNG. It still exists under a valid
    // name, which sets this case apart from the missing file, and the reason must name it.
    testsupport::WriteBytes(unreadable.back(), {1, 2, 3});

    const struct {
        const char* name;
        std::vector<std::string> files;
        const char* reasonPart;
    } cases[] = {
        {"no layout", {wide}, "10 x 3"},
        {"missing file", {dir.file("none.png")}, "none.png"},
        {"sizes differ", oddSize, "share one size"},
        {"not square", notSquare, "not square"},
        {"unreadable", unreadable, "c_nz.png"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_TRUE(LoadCubeFaces(c.files, reason).empty()) << c.name;
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << ": " << reason;
    }
}

TEST_F(CubeFilesTest, ImportedFacesAreResampledToTheSideAndLeftUnpacked) {
    // 100 lies between 64 and 128 and goes up, 64 stays as it is, and 10 is raised to 64.
    EXPECT_EQ(ProposedCubeSide(100), 128u);
    EXPECT_EQ(ProposedCubeSide(64), 64u);
    EXPECT_EQ(ProposedCubeSide(10), 64u);
    std::vector<std::unique_ptr<CImage>> faces;
    for (uint8_t i = 0; i < 6; ++i) faces.push_back(Face(100, i));
    CTexFolder folder;
    std::string reason;
    CTexture* t = ImportCubeUnpacked(faces, 128, "sky", folder, reason);
    ASSERT_TRUE(t) << reason;
    // The texture returned is the very object that the folder finds under the name, not a second
    // copy.
    EXPECT_EQ(folder.textures.find("sky"), t);
    ASSERT_TRUE(t->isCubeMap());
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(t->faces[i].image->width, 128u);
        EXPECT_EQ(t->faces[i].image->height, 128u);
        EXPECT_FALSE(t->faces[i].packed);
    }
    // A successful import empties the caller's vector; a refused one leaves it filled, as the next
    // test checks.
    EXPECT_TRUE(faces.empty());
}

// A side too large for a face record is refused before any face is resampled: the faces are
// handed back as they came, and the folder gets nothing.
TEST_F(CubeFilesTest, ASideTooLargeIsRefusedBeforeAnythingIsResampled) {
    // With 3 channels a side of 32768 makes 3 GiB per face and 4096 makes 48 MiB, both above the
    // 16 MiB limit.
    for (const uint32_t side : {32768u, 4096u}) {
        std::vector<std::unique_ptr<CImage>> faces;
        for (uint8_t i = 0; i < 6; ++i) faces.push_back(Face(100, i));
        CTexFolder folder;
        std::string reason;
        EXPECT_EQ(ImportCubeUnpacked(faces, side, "sky", folder, reason), nullptr) << side;
        EXPECT_EQ(reason, "the faces are too large for a texture: " + std::to_string(side) + " x " +
                              std::to_string(side) + " x 3 bytes is more than 16 MiB of pixels each");
        ASSERT_EQ(faces.size(), 6u);
        // The width of 100 proves that no face was resampled before the refusal.
        for (const auto& face : faces) EXPECT_EQ(face->width, 100u);
        EXPECT_EQ(folder.textures.count(), 0u);
    }
    // 2048 x 2048 x 4 is 16 MiB exactly: taken.
    std::vector<std::unique_ptr<CImage>> faces;
    // The fourth channel is what brings 2048 x 2048 up to the limit; with three it would be only
    // 12 MiB and would not test the boundary.
    for (uint8_t i = 0; i < 6; ++i) faces.push_back(Face(64, i, 4));
    CTexFolder folder;
    std::string reason;
    EXPECT_NE(ImportCubeUnpacked(faces, 2048, "sky", folder, reason), nullptr) << reason;
}

}  // namespace
