// plq add --cube and extract --cube: a cross, a strip or six named pictures become one cube map,
// and its faces' own pixels come back out as a cross or a strip; pictures that are no cube map
// are refused and nothing is saved. And normalmap --invert-y against the OpenGL maps.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "cli/plq.h"
#include "imaging/cube_layout.h"
#include "imaging/normal_map.h"
#include "pictures/png_reader.h"
#include "pictures/png_writer.h"
#include "support/cube_pictures.h"
#include "support/plq_run.h"
#include "support/temp_dir.h"

using namespace testsupport;
using Bytes = std::vector<uint8_t>;

namespace {

// Each test starts with an empty archive and six faces, indexed by slot. The expected pictures are
// put together from these faces by picture(), without plq, and compared with what extracted() and
// rawFace() read back from the files plq wrote.
class PlqCubeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Plq({"new", archive}).status, 0);
        // 64 x 64 faces need no resampling, so every pixel must come back as it went in.
        for (uint32_t slot = 0; slot < 6; ++slot) {
            auto face = std::make_unique<CImage>(64, 64, 4);
            // The slot shifts every byte by a multiple of 41, at most 205, so no two faces agree
            // at the same place. A row is 64 * 4 = 256 bytes, over which i * 7 comes round to the
            // same value; i / 256 adds one per row, so that rows differ too. In slot 0, row 0
            // starts with 0 and row 1 with 1. A swapped, turned or mirrored face is thereby
            // noticed.
            for (uint64_t i = 0; i < face->byteSize(); ++i) face->data[i] = uint8_t(slot * 41 + i * 7 + i / 256);
            faces.push_back(std::move(face));
        }
    }
    std::unique_ptr<CImage> picture(CubeLayout layout) { return testsupport::AssembledCube(faces, layout); }
    std::string save(const CImage& image, const std::string& name) { return testsupport::SavedPng(dir, image, name); }
    // The sizes are compared first because memcmp reads a.byteSize() bytes from both pictures;
    // with different sizes it could run past the end of the smaller one.
    static bool SamePixels(const CImage& a, const CImage& b) {
        return a.width == b.width && a.height == b.height && a.channels == b.channels &&
               std::memcmp(a.data, b.data, size_t(a.byteSize())) == 0;
    }
    // Extracts `texture` with --cube `layout` and reads the picture written.
    std::unique_ptr<CImage> extracted(const std::string& texture, const std::string& layout) {
        const std::string out = dir.file("out_" + layout);
        const SRun r = Plq({"extract", archive, texture, "--cube", layout, "--out", out});
        EXPECT_EQ(r.status, 0) << r.err;
        auto image = std::make_unique<CImage>();
        // The path comes from the first line plq prints, so the helper need not know how the file
        // is named, and the printed path is checked along with the picture.
        EXPECT_TRUE(ReadPng(r.out.substr(0, r.out.find('\n')), *image)) << r.out;
        return image;
    }
    // The raw bytes of one face as extract writes them.
    Bytes rawFace(const std::string& facePath) {
        // A new directory for each call keeps one extraction from meeting the files of another. It
        // also lets two calls stand in one expression, where the order in which they run is not
        // fixed.
        const std::string out = dir.file("raw" + std::to_string(extracts++));
        const SRun r = Plq({"extract", archive, facePath, "--format", "raw", "--out", out});
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadBytes(r.out.substr(0, r.out.find('\n')));
    }

    TempDir dir;
    std::string archive = dir.file("a.plq");
    std::vector<std::unique_ptr<CImage>> faces;
    int extracts = 0;
};

TEST_F(PlqCubeTest, EachLayoutInOnePictureComesBackAsTheSameCrossAndStrip) {
    // These two are the expected result for all four layouts: how the faces were arranged on the
    // way in must leave no trace in what comes out.
    const std::unique_ptr<CImage> cross = picture(CubeLayout::HorizontalCross);
    const std::unique_ptr<CImage> strip = picture(CubeLayout::HorizontalStrip);
    const struct {
        CubeLayout layout;
        const char* name;
    } cases[] = {{CubeLayout::HorizontalCross, "hcross"}, {CubeLayout::VerticalCross, "vcross"},
                 {CubeLayout::HorizontalStrip, "hstrip"}, {CubeLayout::VerticalStrip, "vstrip"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The texture takes its name from the file without the extension, so hcross.png is looked
        // up below as "sky/hcross".
        const std::string file = save(*picture(c.layout), std::string(c.name) + ".png");
        const SRun r = Plq({"add", archive, file, "--cube", "--folder", "sky"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("sky/" + std::string(c.name)), std::string::npos) << r.out;
        EXPECT_TRUE(SamePixels(*extracted("sky/" + std::string(c.name), "cross"), *cross));
        EXPECT_TRUE(SamePixels(*extracted("sky/" + std::string(c.name), "strip"), *strip));
    }
}

TEST_F(PlqCubeTest, SixNamedPicturesBecomeTheFacesInSlotOrderAndComeBackUnchanged) {
    // Slots +X, -X, -Y, +Y, +Z, -Z; the files are given in another order.
    const char* names[6] = {"Night_Right.png", "Night_Left.png", "Night_Bottom.png",
                            "Night_Top.png",   "Night_Front.png", "Night_Back.png"};
    std::vector<std::string> files;
    // The files go in as top, right, back, left, front, bottom. Were the slots filled in the order
    // of the arguments, slot 0 would hold the top face and the comparison below would fail.
    for (int slot : {3, 0, 5, 1, 4, 2}) files.push_back(save(*faces[slot], names[slot]));
    std::vector<std::string> args = {"add", archive, "--cube"};
    args.insert(args.end(), files.begin(), files.end());
    const SRun r = Plq(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int slot = 0; slot < 6; ++slot) {
        // The texture is called "Night", the part the six file names share, and the number after
        // the colon picks the face by slot.
        const Bytes raw = rawFace("Night:" + std::to_string(slot));
        // The sizes must agree before the memcmp below, which reads raw.size() bytes from the face
        // as well.
        ASSERT_EQ(raw.size(), faces[slot]->byteSize()) << slot;
        EXPECT_EQ(0, std::memcmp(raw.data(), faces[slot]->data, raw.size())) << "slot " << slot;
    }
    EXPECT_TRUE(SamePixels(*extracted("Night", "cross"), *picture(CubeLayout::HorizontalCross)));
}

TEST_F(PlqCubeTest, PicturesThatAreNoCubeMapAreRefusedAndNothingIsSaved) {
    // One plain picture serves all the cases, since they are refused for their shape, number,
    // names or size and not for their pixels.
    auto square = std::make_unique<CImage>(64, 64, 3);
    std::memset(square->data, 1, size_t(square->byteSize()));
    const std::string plain = save(*square, "plain.png");
    std::vector<std::string> twoRight = {"add", archive, "--cube"};
    // "px" and "right" both stand for +X. The count of six is right, so it is the clash of names
    // that has to be noticed.
    for (const char* n : {"px.png", "right.png", "py.png", "ny.png", "pz.png", "nz.png"}) twoRight.push_back(save(*square, n));
    // Taken once, before the first case: as no case may change the archive, each is compared with
    // the same bytes.
    const Bytes before = ReadBytes(archive);
    const struct {
        std::vector<std::string> args;
        const char* errorPart;
    } cases[] = {
        {{"add", archive, plain, "--cube"}, "64 x 64"},
        {twoRight, "both name +X"},
        {{"add", archive, plain, plain, "--cube"}, "not 2"},
        {{"add", archive, plain, "--cube", "--size", "128x64"}, "square"},
    };
    // Both the status and a part of the message are checked, so that a case refused for some other
    // reason does not pass. The archive is compared byte by byte, which also catches a save that
    // leaves its contents equal but rewrites them differently.
    for (const auto& c : cases) {
        const SRun r = Plq(c.args);
        EXPECT_EQ(r.status, 2) << c.errorPart;
        EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(archive), before) << c.errorPart;
    }
}

// --size is checked against what a face record holds before any face is resampled (32768 x
// 32768 would take gigabytes first); the largest side that fits is taken.
TEST_F(PlqCubeTest, ASideTooLargeForAFaceIsRefusedBeforeResampling) {
    // The faces have four channels, which is where the "x 4 bytes" in the expected message comes
    // from.
    const std::string cross = save(*picture(CubeLayout::HorizontalCross), "big.png");
    const Bytes before = ReadBytes(archive);
    const SRun r = Plq({"add", archive, cross, "--cube", "--size", "32768x32768"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("32768 x 32768 x 4 bytes is more than 16 MiB of pixels each"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(archive), before);
    // 2048 * 2048 * 4 is 16777216 bytes, exactly 16 MiB, so this holds the limit itself to be
    // allowed. A check with "at least" in place of "more than" would refuse it.
    const SRun fits = Plq({"add", archive, cross, "--cube", "--size", "2048x2048", "--mode", "none"});
    EXPECT_EQ(fits.status, 0) << fits.err;
}

// --cube faces writes six pictures named by direction, which add --cube takes back as the same
// faces in the same slots.
TEST_F(PlqCubeTest, SixFilesComeOutNamedByDirectionAndGoBackIn) {
    ASSERT_EQ(Plq({"add", archive, save(*picture(CubeLayout::HorizontalCross), "sky.png"), "--cube"}).status, 0);
    const std::string out = dir.file("six");
    const SRun r = Plq({"extract", archive, "sky", "--cube", "faces", "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files;
    // This is the order in which plq prints the files, with posy before negy. The slots have -Y at
    // 2 and +Y at 3, so a file's place in this list is not its slot.
    for (const char* d : {"posx", "negx", "posy", "negy", "posz", "negz"}) files.push_back(out + "/sky_" + d + ".png");
    std::string listed;
    for (const std::string& f : files) listed += f + "\n";
    EXPECT_EQ(r.out, listed);
    std::vector<std::string> args = {"add", archive, "--cube", "--name", "back"};
    // Handing the files over in reverse leaves the direction in each name as the one thing that
    // can bring the faces back to their slots. --name keeps the result apart from the "sky"
    // already in the archive.
    args.insert(args.end(), files.rbegin(), files.rend());
    ASSERT_EQ(Plq(args).status, 0);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(rawFace("back:" + std::to_string(slot)), rawFace("sky:" + std::to_string(slot))) << slot;
}

TEST_F(PlqCubeTest, ExtractAsCrossRefusesATextureThatIsNoCubeMap) {
    const std::string one = save(*faces[0], "one.png");
    ASSERT_EQ(Plq({"add", archive, one}).status, 0);
    const SRun r = Plq({"extract", archive, "one", "--cube", "cross", "--out", dir.file("o")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not a cube map"), std::string::npos) << r.err;
    // Without a texture name the request covers the whole archive. It holds just the one plain
    // texture, so there is nothing to write, and that is an error with its own message rather than
    // an empty success.
    const SRun none = Plq({"extract", archive, "--cube", "strip", "--out", dir.file("o")});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no cube map"), std::string::npos) << none.err;
}

TEST_F(PlqCubeTest, NormalmapInvertYFlipsTheGreenOfTheOpenGlMapAndNothingElse) {
    auto relief = std::make_unique<CImage>(64, 64, 3);
    // The value grows with the square of x and three times the square of y, so the slope changes
    // from pixel to pixel. It wraps at 256: at x = 0, y = 32 it is 3 * 1024 / 8 = 384, stored as
    // 128.
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) relief->pixel(x, y)[c] = uint8_t((x * x + 3 * y * y) / 8 + c);
    const std::string file = save(*relief, "rock.png");
    ASSERT_EQ(Plq({"add", archive, file}).status, 0);
    // The picture is face 0, and each normalmap run adds a face after the last one. The map
    // without --invert-y therefore has to be made first to be "rock:1", with the inverted one as
    // "rock:2".
    ASSERT_EQ(Plq({"normalmap", archive, "rock:0"}).status, 0);
    const SRun r = Plq({"normalmap", archive, "rock:0", "--invert-y"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes gl = rawFace("rock:1"), dx = rawFace("rock:2");
    ASSERT_EQ(gl.size(), 64u * 64 * 3);
    ASSERT_EQ(dx.size(), gl.size());
    size_t greenChanged = 0;
    // Three bytes a pixel: red and blue must be equal in both maps, while green must be the
    // flipped byte.
    for (size_t i = 0; i < gl.size(); i += 3) {
        EXPECT_EQ(dx[i], gl[i]);
        EXPECT_EQ(dx[i + 1], FlipNormalByte(gl[i + 1]));
        EXPECT_EQ(dx[i + 2], gl[i + 2]);
        greenChanged += dx[i + 1] != gl[i + 1];
    }
    // A flat map could meet the checks above with hardly any green changing. gl.size() / 6 is
    // 12288 / 6 = 2048, half of the 4096 pixels, so more than half must really differ.
    EXPECT_GT(greenChanged, gl.size() / 6);  // the relief slopes along y nearly everywhere
}

}  // namespace
