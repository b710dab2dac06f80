// plq add over directories: folders mirroring subdirectories, a stable order, name clashes with
// and without --rename, skipped files, refusals that name the file, and the progress line.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/plq.h"
#include "cli/progress.h"
#include "pictures/bmp_writer.h"
#include "pictures/png_writer.h"
#include "support/temp_dir.h"

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Runs add, ls, extract and verify in process against an archive in a temporary directory and
// checks their status, both output streams and the saved bytes. SetUp makes the empty archive,
// picture() fills the tree that add walks, and ls() reads the result back as JSON. Every run
// replaces lastOut and lastErr, so a test has to check them before it runs the next command, ls()
// included.
class PlqDirectoryTest : public ::testing::Test {
protected:
    int plq(std::vector<std::string> args, bool terminal = false) {
        std::ostringstream out, errors;
        const int status = RunPlq(args, out, errors, terminal);
        lastOut = out.str();
        lastErr = errors.str();
        return status;
    }
    // Goes through plq(), so it replaces lastOut and lastErr. The status check isn't fatal: parse
    // still runs after a failed ls and throws if the output isn't JSON.
    nlohmann::json ls() {
        EXPECT_EQ(plq({"ls", archive, "--json"}), 0);
        return nlohmann::json::parse(lastOut);
    }
    // A picture in the tree, its pixels depending on `seed`.
    std::string picture(const std::string& relative, uint32_t side = 64, uint8_t channels = 3, int seed = 1) {
        const fs::path path = tree / relative;
        fs::create_directories(path.parent_path());
        CImage img(side, side, channels);
        // The cast keeps the low eight bits, so the values wrap. With seed 1, byte 6 is 6 and byte
        // 7 is 7 + 1 = 8.
        for (uint64_t i = 0; i < img.byteSize(); ++i) img.data[i] = uint8_t(i * seed + i / 7);
        std::string error;
        // The extension alone picks the writer: exactly ".bmp" gives a BMP, anything else gets PNG
        // data.
        if (path.extension() == ".bmp")
            EXPECT_TRUE(SaveBmp(img, path.string()));
        else
            EXPECT_TRUE(SavePng(img, path.string(), error)) << error;
        return path.string();
    }
    // Keeps the order of the JSON list, so comparing the result also checks the order in which ls
    // prints.
    static std::vector<std::string> Names(const nlohmann::json& list) {
        std::vector<std::string> names;
        for (const auto& item : list) names.push_back(item["name"]);
        return names;
    }
    // A fatal failure here keeps the test body from running, so the tests can rely on the archive
    // being there.
    void SetUp() override { ASSERT_EQ(plq({"new", archive}), 0); }

    // Must stay the first member: archive and tree are initialised from it, in order of
    // declaration.
    TempDir dir;
    std::string archive = dir.file("d.plq");
    fs::path tree = dir.path() / "pictures";
    std::string lastOut, lastErr;
};

TEST_F(PlqDirectoryTest, SubdirectoriesBecomeFoldersAndOtherFilesAreSkipped) {
    // Made first but expected last in the output, so the order can't come from the order of
    // creation.
    picture("wall.png");
    picture("stone/granite.bmp");
    picture("stone/granite.alpha.bmp", 64, 1);  // the alpha of granite.bmp, no texture of its own
    picture("stone/rough/pebbles.bmp");
    // The folder name is cut to its first eight characters, giving verylong.
    picture("verylongdirname/x.png");
    testsupport::WriteBytes((tree / "readme.txt").string(), {'h', 'i', '\n'});

    ASSERT_EQ(plq({"add", archive, tree.string(), "--folder", "base"}), 0) << lastErr;
    EXPECT_NE(lastErr.find("skipped " + (tree / "readme.txt").string() + ": neither a picture nor a texture file"),
              std::string::npos) << lastErr;
    EXPECT_NE(lastErr.find("skipped " + (tree / "stone/granite.alpha.bmp").string()), std::string::npos) << lastErr;
    // One line per texture, in the order of the sorted paths.
    EXPECT_EQ(lastOut, (tree / "stone/granite.bmp").string() + " -> base/stone/granite\n" +
                           (tree / "stone/rough/pebbles.bmp").string() + " -> base/stone/rough/pebbles\n" +
                           (tree / "verylongdirname/x.png").string() + " -> base/verylong/x\n" +
                           (tree / "wall.png").string() + " -> base/wall\n");

    const auto j = ls();
    const auto& base = j["root"]["folders"][0];
    EXPECT_EQ(base["name"], "base");
    EXPECT_EQ(Names(base["textures"]), (std::vector<std::string>{"wall"}));
    EXPECT_EQ(Names(base["folders"]), (std::vector<std::string>{"stone", "verylong"}));
    const auto& stone = base["folders"][0];
    // The BMP has three channels of its own; the one-channel companion supplies the fourth.
    EXPECT_EQ(stone["textures"][0]["faces"][0]["channels"], 4);  // the companion's alpha
    EXPECT_EQ(stone["folders"][0]["name"], "rough");
    EXPECT_EQ(stone["folders"][0]["textures"][0]["name"], "pebbles");
}

TEST_F(PlqDirectoryTest, NameClashesRefuseWithoutRenameAndTakeTheNextFreeNameWithIt) {
    picture("stonewall_big.png", 64, 3, 1);
    picture("stonewall_small.png", 64, 3, 2);
    picture("sub/stonewall.png", 64, 3, 3);  // another folder: no clash
    // Takes the name stonewal in the root folder before the tree is added. stonewall_big and
    // stonewall_small are both cut to those same eight characters, so they clash with it and with
    // each other.
    const std::string loose = dir.file("stonewal.png");
    CImage img(64, 64, 3);
    std::string error;
    ASSERT_TRUE(SavePng(img, loose, error));
    ASSERT_EQ(plq({"add", archive, loose}), 0);
    // Kept to show that the refused add leaves the file as it was, byte for byte.
    const auto before = testsupport::ReadBytes(archive);

    EXPECT_EQ(plq({"add", archive, tree.string()}), 2);
    EXPECT_NE(lastErr.find((tree / "stonewall_big.png").string() + ": a texture named stonewal exists already"),
              std::string::npos) << lastErr;
    EXPECT_NE(lastErr.find("--rename"), std::string::npos);
    EXPECT_EQ(lastOut, "");
    EXPECT_EQ(testsupport::ReadBytes(archive), before) << "a refused add saves nothing";

    // With --rename the last character gives way to a digit: stonewal is taken, so the first
    // picture becomes stonewa1 and the second stonewa2. sub/stonewal keeps its name, as names only
    // have to differ within one folder.
    ASSERT_EQ(plq({"add", archive, tree.string(), "--rename"}), 0) << lastErr;
    EXPECT_EQ(lastOut, (tree / "stonewall_big.png").string() + " -> stonewa1\n" +
                           (tree / "stonewall_small.png").string() + " -> stonewa2\n" +
                           (tree / "sub/stonewall.png").string() + " -> sub/stonewal\n");
    const auto j = ls();
    // stonewal was added first but is listed last: the listing is sorted, and digits come before
    // letters.
    EXPECT_EQ(Names(j["root"]["textures"]), (std::vector<std::string>{"stonewa1", "stonewa2", "stonewal"}));
}

TEST_F(PlqDirectoryTest, TextureFilesAreKnownByTheirContent) {
    picture("wall.png");
    ASSERT_EQ(plq({"add", archive, tree.string()}), 0);
    const std::string exported = dir.file("exported");
    ASSERT_EQ(plq({"extract", archive, "wall", "--out", exported}), 0) << lastErr;
    // extract prints the path of the file it wrote, so the first line of its output is that path.
    const std::string written = lastOut.substr(0, lastOut.find('\n'));
    // The extracted file, renamed without an extension, beside a file of the same length that is
    // no texture file.
    fs::create_directories(dir.path() / "tex");
    fs::rename(written, dir.file("tex/brick"));
    auto junk = testsupport::ReadBytes(dir.file("tex/brick"));
    // Flips all bits of one byte and leaves the length alone, so neither the size nor a missing
    // extension can tell the two files apart.
    junk[5] ^= 0xFF;
    testsupport::WriteBytes(dir.file("tex/junk"), junk);

    ASSERT_EQ(plq({"add", archive, dir.file("tex")}), 0) << lastErr;
    EXPECT_EQ(lastOut, dir.file("tex/brick") + " -> brick\n");
    EXPECT_NE(lastErr.find("skipped " + dir.file("tex/junk")), std::string::npos);
    // Named by itself, a file that is neither is refused, not skipped.
    EXPECT_EQ(plq({"add", archive, dir.file("tex/junk")}), 2);
    EXPECT_NE(lastErr.find(dir.file("tex/junk")), std::string::npos);
}

// A cut-off PNG: the refusal names the file and gives libpng's reason after the exception's text.
TEST_F(PlqDirectoryTest, LibraryRefusalNamesTheFileAndTheReason) {
    // The path is kept because the same file is overwritten below with the first half of its
    // bytes.
    const std::string whole = picture("snow.png", 128, 3, 3);
    auto bytes = testsupport::ReadBytes(whole);
    bytes.resize(bytes.size() / 2);
    testsupport::WriteBytes(whole, bytes);
    picture("another.png");
    EXPECT_EQ(plq({"add", archive, tree.string()}), 2);
    EXPECT_NE(lastErr.find(whole + ": critical png-error: "), std::string::npos)
        << lastErr;
    EXPECT_NE(lastErr.find("Read Error"), std::string::npos) << lastErr;
    // another.png is intact and sorts before snow.png, yet it isn't in the archive either: one
    // unreadable file refuses the whole add.
    EXPECT_TRUE(ls()["root"]["textures"].empty());
}

TEST_F(PlqDirectoryTest, ProgressLineOnlyOnATerminalAndNotWithQuiet) {
    picture("a.png");
    picture("b.png");
    // The terminal argument is left false here, so no progress is written even without --quiet.
    ASSERT_EQ(plq({"add", archive, tree.string(), "--folder", "one"}), 0);
    EXPECT_EQ(lastErr, "");
    ASSERT_EQ(plq({"add", archive, tree.string(), "--folder", "two", "--quiet"}, true), 0);
    EXPECT_EQ(lastErr, "");
    // The option works before the command name as well as after it.
    ASSERT_EQ(plq({"--quiet", "verify", archive}, true), 0);
    EXPECT_EQ(lastErr, "");

    ASSERT_EQ(plq({"add", archive, tree.string(), "--folder", "three"}, true), 0);
    // The carriage return goes back to the start of the line and ESC [ K erases to its end, so a
    // shorter name leaves nothing of a longer one behind.
    EXPECT_NE(lastErr.find("\r\x1b[K[1/2] " + (tree / "a.png").string()), std::string::npos) << lastErr;
    EXPECT_NE(lastErr.find("[2/2] " + (tree / "b.png").string()), std::string::npos) << lastErr;
    // The clearing sequence is four characters long: carriage return, ESC, [ and K.
    EXPECT_EQ(lastErr.substr(lastErr.size() - 4), "\r\x1b[K") << "the line is cleared at the end";
    ASSERT_EQ(plq({"extract", archive, "--out", dir.file("out")}, true), 0);
    // Two pictures were added under each of the folders one, two and three, which makes six
    // textures to extract.
    EXPECT_NE(lastErr.find("[6/6] "), std::string::npos) << lastErr;
    EXPECT_EQ(lastErr.substr(lastErr.size() - 4), "\r\x1b[K");
}

TEST(Progress, LineShowsCountNameAndElapsedTime) {
    // Seconds are cut, not rounded: 75.9 counts as 75, shown as 1:15.
    EXPECT_EQ(CProgress::format(3, 40, "walls/brick", 75.9), "[3/40] walls/brick  1:15");
    const std::string longName(80, 'x');
    // The whole path has 6 + 80 + 8 = 94 characters, too many for a line of 70. It is shortened at
    // the front, so the file name at its end stays readable.
    const std::string line = CProgress::format(1, 1, "/very/" + longName + "/end.png", 0);
    EXPECT_EQ(line.substr(0, 9), "[1/1] ...");
    EXPECT_NE(line.find("/end.png  0:00"), std::string::npos);
    EXPECT_LE(line.size(), 70u);
}

}  // namespace
