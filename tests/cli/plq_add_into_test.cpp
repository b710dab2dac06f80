// plq add --into: files become faces of one texture, in the order given, or the archive stays as
// it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/plq.h"
#include "pictures/png_writer.h"
#include "support/plq_run.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// Each test starts from an empty archive in its own temporary directory, changes it through the
// command line, and reads the result back with extract and ls, so the checks see what was really
// written to disk.
class PlqAddIntoTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without an archive.
    void SetUp() override { ASSERT_EQ(Plq({"new", archive}).status, 0); }

    // A PNG of w x h pixels whose bytes follow `seed`, so that no two pictures are alike.
    std::string png(const std::string& name, uint32_t w, uint32_t h, uint8_t channels, uint8_t seed) {
        CImage img(w, h, channels);
        // The i / 7 term keeps the bytes from repeating every 256 values. With seed 3, byte 7 is
        // 21 + 1 = 22.
        for (uint64_t i = 0; i < img.byteSize(); ++i) img.data[i] = uint8_t(i * seed + i / 7);
        std::string error;
        EXPECT_TRUE(SavePng(img, dir.file(name), error)) << error;
        return dir.file(name);
    }
    // A version-0 texture file (3 bytes a pixel).
    std::string texFile(const std::string& name, uint32_t w, uint32_t h, uint8_t seed) {
        // The version byte comes first, then width and height as 32-bit values, then the pixels. A
        // 64 x 64 file is 9 + 12288 bytes long.
        Bytes b = {0};
        AppendU32(b, w);
        AppendU32(b, h);
        for (uint32_t i = 0; i < w * h * 3; ++i) b.push_back(uint8_t(i * seed + i / 64));
        WriteBytes(dir.file(name), b);
        return dir.file(name);
    }
    // The raw pixels of one face as extract writes them.
    Bytes rawFace(const std::string& from, const std::string& facePath) {
        // The counter gives each extraction its own output name, so two results compared in one
        // test cannot come from the same file.
        const std::string out = dir.file("raw" + std::to_string(extracts++));
        const SRun r = Plq({"extract", from, facePath, "--format", "raw", "--out", out});
        EXPECT_EQ(r.status, 0) << r.err;
        // extract prints the path it wrote; the first output line is taken as that path.
        return ReadBytes(r.out.substr(0, r.out.find('\n')));
    }
    // The faces of the texture at `folders` (names down from the root) then `name`, from ls --json.
    nlohmann::json faces(const std::vector<std::string>& folders, const std::string& name) {
        const SRun r = Plq({"ls", archive, "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        nlohmann::json folder = nlohmann::json::parse(r.out)["root"];
        for (const std::string& f : folders) {
            // The match is copied out first, because assigning to folder inside the loop would
            // destroy the array being walked. If nothing matches, next stays null, the failure is
            // recorded, and the search ends with an empty result.
            nlohmann::json next;
            for (const auto& sub : folder["folders"])
                if (sub["name"] == f) next = sub;
            if (next.is_null()) ADD_FAILURE() << "no folder " << f;
            folder = next;
        }
        for (const auto& t : folder["textures"])
            if (t["name"] == name) return t["faces"];
        ADD_FAILURE() << "no texture " << name;
        // An empty array lets the caller's size check fail in the ordinary way.
        return nlohmann::json::array();
    }

    TempDir dir;
    std::string archive = dir.file("a.plq");
    int extracts = 0;
};

TEST_F(PlqAddIntoTest, PicturesIntoANewTextureBecomeItsFacesInTheGivenOrder) {
    // Sides that need no resizing, so each face keeps its picture's pixels exactly.
    const std::vector<std::string> files = {png("c.png", 128, 64, 4, 3), png("a.png", 64, 64, 3, 5),
                                            png("b.png", 64, 256, 1, 7)};
    // Neither stone nor stone/walls exists yet, so add has to create the folders on the way as
    // well as the texture.
    const SRun r = Plq({"add", archive, files[0], files[1], files[2], "--into", "stone/walls/brick", "--mode", "none"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One line per file, ending in the index of the face it became. The order c, a, b is not
    // alphabetical, so sorting the files would show here.
    EXPECT_EQ(r.out, files[0] + " -> stone/walls/brick:0\n" + files[1] + " -> stone/walls/brick:1\n" + files[2] +
                         " -> stone/walls/brick:2\n");

    const auto stored = faces({"stone", "walls"}, "brick");
    ASSERT_EQ(stored.size(), 3u);
    const int sizes[3][3] = {{128, 64, 4}, {64, 64, 3}, {64, 256, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stored[i]["width"], sizes[i][0]) << i;
        EXPECT_EQ(stored[i]["height"], sizes[i][1]) << i;
        EXPECT_EQ(stored[i]["channels"], sizes[i][2]) << i;
        EXPECT_EQ(stored[i]["method"], "raw") << i;  // --mode none, where plain add packs with bzip2
    }
    // Each face holds what a plain add of its picture holds.
    const std::string reference = dir.file("reference.plq");
    // The reference is packed with the default method, so its records differ from these. The
    // comparison therefore goes through extracted pixels.
    ASSERT_EQ(Plq({"new", reference}).status, 0);
    ASSERT_EQ(Plq({"add", reference, files[0], files[1], files[2]}).status, 0);
    // Without --into, each picture becomes a texture named after its file, without the extension.
    const char* names[] = {"c", "a", "b"};
    for (int i = 0; i < 3; ++i) {
        const Bytes face = rawFace(archive, "stone/walls/brick:" + std::to_string(i));
        // Raw output is pixels alone, with no header: 128 * 64 * 4 = 32768 bytes for the first
        // face.
        EXPECT_EQ(face.size(), size_t(sizes[i][0]) * sizes[i][1] * sizes[i][2]) << i;
        EXPECT_EQ(face, rawFace(reference, names[i])) << i;
    }
    EXPECT_EQ(Plq({"verify", archive}).status, 0);
}

TEST_F(PlqAddIntoTest, FilesAreAppendedAfterTheFacesAnExistingTextureHas) {
    const std::string first = png("brick.png", 64, 64, 3, 11);
    // Plain add names the texture "brick" after the file, which gives the later --into an existing
    // target with one face.
    ASSERT_EQ(Plq({"add", archive, first, "--mode", "none"}).status, 0);
    const auto before = faces({}, "brick");
    ASSERT_EQ(before.size(), 1u);
    // Taken before the second add, to compare with the same face afterwards.
    const Bytes firstPixels = rawFace(archive, "brick:0");

    const std::string picture = png("moss.png", 100, 60, 3, 13);  // resized by the proposal to 128 x 64
    const std::string tex = texFile("old.tex", 64, 128, 17);
    // A texture file and a picture are mixed in one call. Numbering goes on from the one existing
    // face, so they become 1 and 2.
    const SRun r = Plq({"add", archive, tex, picture, "--into", "brick"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tex + " -> brick:1\n" + picture + " -> brick:2\n");

    const auto after = faces({}, "brick");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);  // the face that was there keeps its very record
    EXPECT_EQ(rawFace(archive, "brick:0"), firstPixels);
    EXPECT_EQ(after[1]["width"], 64);
    EXPECT_EQ(after[1]["height"], 128);
    EXPECT_EQ(after[2]["width"], 128);
    EXPECT_EQ(after[2]["height"], 64);
    // The other textures of the folder are not touched, and no texture is made besides.
    const SRun paths = Plq({"ls", archive, "--paths"});
    EXPECT_EQ(paths.out, "brick\n");

    const std::string reference = dir.file("reference.plq");
    ASSERT_EQ(Plq({"new", reference}).status, 0);
    ASSERT_EQ(Plq({"add", reference, tex, picture}).status, 0);
    EXPECT_EQ(rawFace(archive, "brick:1"), rawFace(reference, "old"));
    EXPECT_EQ(rawFace(archive, "brick:2"), rawFace(reference, "moss"));
}

TEST_F(PlqAddIntoTest, ATextureTakesFilesUpTo255FacesAndNoMore) {
    const std::string small = texFile("s.tex", 64, 64, 3);
    auto add = [&](size_t count) {
        std::vector<std::string> args = {"add", archive};
        // The same path is repeated count times; duplicates are not merged, and each one becomes a
        // face.
        args.insert(args.end(), count, small);
        args.insert(args.end(), {"--into", "many", "--mode", "none"});
        return Plq(args);
    };
    const Bytes empty = ReadBytes(archive);
    // Too many files in a single call: this is refused whatever the texture holds, and no part of
    // the files is stored.
    SRun r = add(256);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("at most 255"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(archive), empty);

    ASSERT_EQ(add(254).status, 0);
    // Here the count alone is fine, but 254 + 2 = 256 passes the limit, so the faces already
    // present must be counted too.
    r = add(2);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("256 faces"), std::string::npos) << r.err;
    r = add(1);
    ASSERT_EQ(r.status, 0) << r.err;
    // Index 254 is the last of 255 faces. It also shows that the refused pair left nothing behind,
    // or this file would have had a higher index.
    EXPECT_EQ(r.out, small + " -> many:254\n");
    EXPECT_EQ(faces({}, "many").size(), 255u);
}

TEST_F(PlqAddIntoTest, RefusalsLeaveTheArchiveAsItWas) {
    const std::string good = png("good.png", 64, 64, 3, 5);
    // The archive gets real content first, so a refusal that rewrote or emptied it would show in
    // the byte comparison.
    ASSERT_EQ(Plq({"add", archive, good, "--into", "walls/brick"}).status, 0);
    const std::string broken = dir.file("broken.png");
    // 89 is the first byte of a PNG signature, but the bytes after it do not match, so the file
    // exists and yet cannot be read as a picture.
    WriteBytes(broken, Bytes(40, 0x89));
    std::filesystem::create_directories(dir.file("pictures"));
    // The directory holds a valid picture, so it is refused for being a directory and not for
    // being empty.
    png("pictures/inside.png", 64, 64, 3, 9);

    struct SCase {
        std::vector<std::string> args;
        std::string says;
    };
    // Each case starts with a good picture and has one thing wrong, so the message can be tied to
    // that cause. Where a second file is missing or broken, the good one before it must not be
    // stored either.
    const SCase cases[] = {
        {{good, "--into", "walls/brick", "--name", "other"}, "--name excludes --into"},
        {{good, "--into", "walls/brick", "--folder", "walls"}, "--folder excludes --into"},
        {{good, "--into", "walls/brick", "--rename"}, "--rename excludes --into"},
        {{good, dir.file("pictures"), "--into", "walls/brick"}, "not the directory"},
        {{good, "--into", "walls/"}, "--into names a texture"},
        {{good, "--into", ""}, "--into names a texture"},
        {{good, "--into", "walls/muchtoolong"}, "1 to 8 characters"},
        {{good, "--into", "walls/face:3"}, "invalid name"},
        {{good, dir.file("missing.tex"), "--into", "walls/brick"}, "not added: " + dir.file("missing.tex")},
        {{good, broken, "--into", "walls/brick"}, broken},
        {{good, "--into", "walls/brick", "--size", "100x64"}, "--size"},
    };
    // One snapshot serves all cases: since no case may change the archive, each starts from the
    // same state.
    const Bytes before = ReadBytes(archive);
    for (const SCase& c : cases) {
        std::vector<std::string> args = {"add", archive};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const SRun r = Plq(args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(archive), before) << c.says;
    }
}

}  // namespace
