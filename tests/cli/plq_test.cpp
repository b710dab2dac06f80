#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "cli/plq.h"
#include "codec/crc32.h"
#include "support/project_version.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

struct SRun {
    int status;
    std::string out, err;
};

class PlqTest : public ::testing::Test {
protected:
    SRun plq(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = RunPlq(args, out, err);
        return {status, out.str(), err.str()};
    }
    // A version-0 texture file of a w x h picture whose bytes follow `seed`.
    std::string texFile(const std::string& name, uint32_t w, uint32_t h, uint8_t seed) {
        Bytes b = {0};
        AppendU32(b, w);
        AppendU32(b, h);
        for (uint32_t i = 0; i < w * h * 3; ++i) b.push_back(uint8_t(i * seed + i / 64));
        const std::string path = dir.file(name);
        WriteBytes(path, b);
        return path;
    }
    // new + three textures: a (root), walls/b and walls/c.
    void makeArchive() {
        ASSERT_EQ(plq({"new", archive}).status, 0);
        ASSERT_EQ(plq({"add", archive, texFile("a.tex", 64, 64, 3), "--mode", "sector"}).status, 0);
        ASSERT_EQ(plq({"add", archive, texFile("b.tex", 128, 64, 5), texFile("c.tex", 64, 64, 7), "--folder", "walls"}).status, 0);
    }
    TempDir dir;
    std::string archive = dir.file("t.plq");
};

TEST_F(PlqTest, LsJsonDescribesTheStoredTree) {
    makeArchive();
    ASSERT_EQ(plq({"content", archive, "--set", "hello"}).status, 0);
    const SRun r = plq({"ls", archive, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["version"], 259);
    EXPECT_EQ(j["content"], "hello");
    EXPECT_EQ(j["root"]["name"], "");
    ASSERT_EQ(j["root"]["textures"].size(), 1u);
    const auto& a = j["root"]["textures"][0];
    EXPECT_EQ(a["name"], "a");
    EXPECT_EQ(a["faces"][0]["method"], "sector");
    EXPECT_EQ(a["faces"][0]["channels"], 3);
    EXPECT_EQ(a["faces"][0]["normal"], false);
    // The CRC shown is the one of the record itself: worked out again over the extracted record.
    ASSERT_EQ(plq({"extract", archive, "a", "--out", dir.file("crc")}).status, 0);
    const Bytes tex = ReadBytes(dir.file("crc/a"));  // version byte, then the record
    ASSERT_GT(tex.size(), 9u);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", Crc32(tex.data() + 5, tex.size() - 5));
    EXPECT_EQ(a["faces"][0]["crc"].get<std::string>(), crc);
    const auto& walls = j["root"]["folders"][0];
    EXPECT_EQ(walls["name"], "walls");
    EXPECT_EQ(walls["textures"][0]["name"], "b");
    EXPECT_EQ(walls["textures"][0]["faces"][0]["width"], 128);
    EXPECT_EQ(walls["textures"][0]["faces"][0]["height"], 64);
    EXPECT_EQ(walls["textures"][0]["faces"][0]["method"], "bzip2");  // the default mode
    EXPECT_EQ(walls["textures"][1]["name"], "c");
}

TEST_F(PlqTest, LsPathsNamesEveryTextureByItsPath) {
    makeArchive();
    ASSERT_EQ(plq({"mkdir", archive, "walls/old/deep"}).status, 0);
    ASSERT_EQ(plq({"mv", archive, "a", "walls/old/deep"}).status, 0);
    const SRun r = plq({"ls", archive, "--paths"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "walls/b\nwalls/c\nwalls/old/deep/a\n");
    EXPECT_EQ(plq({"ls", archive, "--paths", "--json"}).status, 2);
}

TEST_F(PlqTest, ExtractWritesTexAndRawFilesThatReadBack) {
    makeArchive();
    const std::string out = dir.file("out");
    SRun r = plq({"extract", archive, "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes tex = ReadBytes(out + "/walls/b");
    ASSERT_GT(tex.size(), 9u);
    EXPECT_EQ(tex[0], 2);

    // walls/c is there from the extract above: replaced only with --force.
    r = plq({"extract", archive, "walls/c:0", "--format", "raw", "--out", out, "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes raw = ReadBytes(out + "/walls/c");
    const Bytes original = ReadBytes(dir.file("c.tex"));
    EXPECT_EQ(raw, Bytes(original.begin() + 9, original.end()));

    // The extracted texture file adds back as the same face.
    const std::string second = dir.file("second.plq");
    ASSERT_EQ(plq({"new", second}).status, 0);
    ASSERT_EQ(plq({"add", second, out + "/walls/b"}).status, 0);
    const auto a = nlohmann::json::parse(plq({"ls", archive, "--json"}).out);
    const auto b = nlohmann::json::parse(plq({"ls", second, "--json"}).out);
    EXPECT_EQ(b["root"]["textures"][0]["faces"][0], a["root"]["folders"][0]["textures"][0]["faces"][0]);
}

TEST_F(PlqTest, ExtractWritesTheGoodFacesAndFailsWhenOneWasLost) {
    makeArchive();
    // Break the CRC of the last face (walls/c): the load drops it.
    Bytes file = ReadBytes(archive);
    file[file.size() - 20] ^= 0x55;
    WriteBytes(archive, file);
    const std::string out = dir.file("out");
    const SRun r = plq({"extract", archive, "--out", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("walls/c"), std::string::npos) << r.err;
    // The faces that loaded are written all the same; the lost one is not.
    EXPECT_EQ(r.out, out + "/a\n" + out + "/walls/b\n");
    EXPECT_TRUE(std::filesystem::exists(out + "/a"));
    EXPECT_TRUE(std::filesystem::exists(out + "/walls/b"));
    EXPECT_FALSE(std::filesystem::exists(out + "/walls/c"));
    // Naming only a good texture still fails: the archive the faces came from lost one.
    EXPECT_EQ(plq({"extract", archive, "a", "--out", dir.file("only")}).status, 1);
}

TEST_F(PlqTest, VerifyNamesEveryBadFace) {
    makeArchive();
    SRun r = plq({"verify", archive});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("3 faces, 3 good, 0 failed"), std::string::npos);

    // Flip one payload byte of the last face (walls/c): its CRC no longer matches.
    Bytes file = ReadBytes(archive);
    file[file.size() - 20] ^= 0x55;
    WriteBytes(archive, file);
    r = plq({"verify", archive});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("walls/c:0: crc mismatch"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 failed"), std::string::npos);

    // A Sector stream cut short under a valid CRC: the editor keeps the face, verify flags it.
    // (The extract that gets a's record says 1: walls/c was lost from the same archive.)
    ASSERT_EQ(plq({"extract", archive, "a", "--out", dir.file("x")}).status, 1);
    Bytes record = ReadBytes(dir.file("x/a"));
    record.erase(record.begin());  // the version byte
    record.resize(record.size() - 2);
    const uint32_t crc = Crc32(record.data() + 4, record.size() - 4);
    for (int i = 0; i < 4; ++i) record[i] = uint8_t(crc >> (8 * i));
    WriteBytes(dir.file("cut.plq"), Riff(Concat({Version(259), Chunk("ID  ", "cut"), Chunk("FACE", record)})));
    r = plq({"verify", dir.file("cut.plq")});
    EXPECT_EQ(r.status, 1);
    // The decoder's words go with the face's line, not loose onto stderr.
    EXPECT_NE(r.out.find("cut:0: sector stream fault ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("stream range mismatch"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("stream range mismatch"), std::string::npos) << r.err;
}

TEST_F(PlqTest, EditingCommandsFollowTheEditorsRules) {
    makeArchive();
    // The same file again: the name is advanced.
    ASSERT_EQ(plq({"add", archive, dir.file("a.tex")}).status, 0);
    ASSERT_EQ(plq({"mkdir", archive, "x/y"}).status, 0);
    ASSERT_EQ(plq({"mv", archive, "a1", "walls"}).status, 0);
    ASSERT_EQ(plq({"mv", archive, "a", "walls"}).status, 0);
    ASSERT_EQ(plq({"add", archive, dir.file("a.tex")}).status, 0);
    ASSERT_EQ(plq({"mv", archive, "a", "walls"}).status, 0);  // a and a1 are taken there: a2
    ASSERT_EQ(plq({"rename", archive, "walls/b", "brick"}).status, 0);
    ASSERT_EQ(plq({"rm", archive, "walls/c"}).status, 0);
    ASSERT_EQ(plq({"mv", archive, "x/", "walls"}).status, 0);
    const auto j = nlohmann::json::parse(plq({"ls", archive, "--json"}).out);
    const auto& walls = j["root"]["folders"][0];
    std::vector<std::string> names;
    for (const auto& t : walls["textures"]) names.push_back(t["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a1", "a2", "brick"}));
    EXPECT_EQ(walls["folders"][0]["name"], "x");
    EXPECT_EQ(walls["folders"][0]["folders"][0]["name"], "y");
    EXPECT_TRUE(j["root"]["textures"].empty());
}

TEST_F(PlqTest, RefusalsExitWithStatusTwoAndOneLine) {
    makeArchive();
    const Bytes before = ReadBytes(archive);
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"ls"}, "ARCHIVE is required"},
        {{"frobnicate"}, ""},
        {{"ls", dir.file("missing.plq")}, "no such file"},
        {{"ls", dir.file("a.tex")}, "not an archive"},
        {{"rename", archive, "a", "ab"}, "at least 3"},
        {{"rename", archive, "walls/b", "c"}, "at least 3"},
        {{"rename", archive, "walls/b", "ccc"}, ""},  // refused below only when taken; this one is fine
        {{"rm", archive, "walls/nothing"}, "no "},
        {{"rm", archive, "walls/b:4"}, "no face 4"},
        {{"mkdir", archive, "walls"}, "exists already"},
        {{"mkdir", archive, "waytoolongname"}, "invalid name"},
        {{"mv", archive, "walls/", "walls/ccc"}, "no folder"},
        {{"new", archive}, "exists already"},
        {{"add", archive, dir.file("missing.tex")}, "not added"},
        {{"repack", archive, "--mode", "zip"}, "zip"},
    };
    for (const Case& c : cases) {
        if (c.error.empty() && c.args[0] == "rename") continue;
        const SRun r = plq(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << (c.args.size() > 1 ? c.args.back() : "");
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("plq: ", 0), 0u) << r.err;
    }
    EXPECT_EQ(ReadBytes(archive), before);  // nothing refused was saved

    // An unsupported version.
    WriteBytes(dir.file("v260.plq"), Riff(Concat({Version(260)})));
    const SRun r = plq({"ls", dir.file("v260.plq")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "plq: cannot open archive. version not supported.\n");
}

TEST_F(PlqTest, ChangesThatCancelOutRestoreTheFileByteForByte) {
    makeArchive();
    ASSERT_EQ(plq({"content", archive, "--set", "some text"}).status, 0);
    ASSERT_EQ(plq({"rename", archive, "walls/b", "bbb"}).status, 0);
    const Bytes before = ReadBytes(archive);
    ASSERT_EQ(plq({"rename", archive, "walls/bbb", "bcd"}).status, 0);
    ASSERT_EQ(plq({"mkdir", archive, "tmp"}).status, 0);
    ASSERT_EQ(plq({"mv", archive, "walls/c", "/"}).status, 0);
    EXPECT_NE(ReadBytes(archive), before);
    ASSERT_EQ(plq({"rename", archive, "walls/bcd", "bbb"}).status, 0);
    ASSERT_EQ(plq({"rm", archive, "tmp/"}).status, 0);
    ASSERT_EQ(plq({"mv", archive, "c", "walls"}).status, 0);
    EXPECT_EQ(ReadBytes(archive), before);
    // Repacking with the mode a face already has reproduces its record.
    ASSERT_EQ(plq({"repack", archive, "a", "--mode", "sector"}).status, 0);
    EXPECT_EQ(ReadBytes(archive), before);
    EXPECT_EQ(plq({"content", archive}).out, "some text\n");
}

TEST_F(PlqTest, VersionIsTheProjectsVersion) {
    const std::string version = ProjectVersion();
    ASSERT_FALSE(version.empty()) << "no project(Pelmora VERSION ...) in CMakeLists.txt";
    const SRun r = plq({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "plq " + version + "\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(PlqTest, EveryCommandHasHelp) {
    for (const char* command : {"ls", "verify", "extract", "new", "add", "repack", "content", "mkdir", "rm", "mv", "rename", "thumbnail", "render"}) {
        const SRun r = plq({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << command;
    }
}

}  // namespace

namespace {
// A version-0 texture file of noise, which bzip2 only makes longer, or of four flat colours,
// which Sector codes in a few bytes.
std::string PictureFile(const TempDir& dir, const std::string& name, bool noise) {
    Bytes b = {0};
    AppendU32(b, 64);
    AppendU32(b, 64);
    uint32_t state = 12345;
    for (uint32_t i = 0; i < 64 * 64 * 3; ++i) {
        state = state * 1103515245u + 12345u;
        b.push_back(noise ? uint8_t(state >> 24) : uint8_t((i / 3 / 64 / 32 * 2 + i / 3 % 64 / 32) * 60));
    }
    const std::string path = dir.file(name);
    WriteBytes(path, b);
    return path;
}
}  // namespace

// Without --mode, add packs with bzip2, not with Auto: on faces where Auto keeps another method
// the two give different records.
TEST_F(PlqTest, DefaultModeIsBzip2NotAuto) {
    const struct {
        const char* picture;
        bool noise;
        const char* autoMethod;
    } cases[] = {{"noise.tex", true, "raw"}, {"flat.tex", false, "sector"}};
    for (const auto& c : cases) {
        const std::string path = PictureFile(dir, c.picture, c.noise);
        const std::string byDefault = dir.file(std::string("default_") + c.picture + ".plq");
        const std::string byAuto = dir.file(std::string("auto_") + c.picture + ".plq");
        ASSERT_EQ(plq({"new", byDefault}).status, 0);
        ASSERT_EQ(plq({"new", byAuto}).status, 0);
        ASSERT_EQ(plq({"add", byDefault, path}).status, 0);
        ASSERT_EQ(plq({"add", byAuto, path, "--mode", "auto"}).status, 0);
        const auto d = nlohmann::json::parse(plq({"ls", byDefault, "--json"}).out);
        const auto a = nlohmann::json::parse(plq({"ls", byAuto, "--json"}).out);
        EXPECT_EQ(d["root"]["textures"][0]["faces"][0]["method"], "bzip2") << c.picture;
        EXPECT_EQ(a["root"]["textures"][0]["faces"][0]["method"], c.autoMethod) << c.picture;
    }
}

TEST_F(PlqTest, NamesFromFileNamesAreLatin1AndNamesPathsCannotAddressAreRefused) {
    makeArchive();
    // café.tex in UTF-8, and a name whose byte E9 is no UTF-8: both become the name "café".
    std::filesystem::create_directories(dir.file("utf8"));
    std::filesystem::create_directories(dir.file("latin1"));
    std::filesystem::copy_file(texFile("x.tex", 64, 64, 9), dir.file("utf8/caf\xC3\xA9.tex"));
    std::filesystem::copy_file(texFile("y.tex", 64, 64, 9), dir.file("latin1/caf\xE9.tex"));
    ASSERT_EQ(plq({"add", archive, dir.file("utf8/caf\xC3\xA9.tex")}).status, 0);
    ASSERT_EQ(plq({"add", archive, dir.file("latin1/caf\xE9.tex"), "--folder", "walls"}).status, 0);
    const SRun ls = plq({"ls", archive});
    EXPECT_NE(ls.out.find("\ncaf\xC3\xA9  (1 face)"), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("  caf\xC3\xA9  (1 face)"), std::string::npos) << ls.out;
    // Extracted again under its name in UTF-8.
    ASSERT_EQ(plq({"extract", archive, "caf\xC3\xA9", "--out", dir.file("out")}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/caf\xC3\xA9")));

    const Bytes before = ReadBytes(archive);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"rename", archive, "a", "x/y"},
             {"rename", archive, "a", "ab\\cd"},
             {"rename", archive, "a", "tex:12"},
             {"rename", archive, "a", "ta\tb"},
             {"mkdir", archive, "new\x01"},
             {"add", archive, std::string(PELMORA_TEST_DATA) + "/png/pngsuite/basn2c08.png", "--name", "bad:7"}}) {
        const SRun r = plq(args);
        EXPECT_EQ(r.status, 2) << args[3];
        EXPECT_NE(r.err.find("invalid name"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(archive), before);
    EXPECT_EQ(plq({"rename", archive, "a", "a:b"}).status, 0);  // a colon without digits names nothing else
}

TEST_F(PlqTest, AColonWithoutDigitsAfterItIsPartOfAPlainName) {
    makeArchive();
    ASSERT_EQ(plq({"rename", archive, "a", "wall"}).status, 0);
    // A name ending in ":" or holding letters after its ":" names no face: it is made, listed,
    // and reached again by the same text.
    for (const std::string folder : {"abc:", "x:y", ":abc", "w:1a"}) {
        const SRun r = plq({"mkdir", archive, folder});
        EXPECT_EQ(r.status, 0) << folder << ": " << r.err;
    }
    const SRun folders = plq({"ls", archive, "--folders"});
    for (const char* listed : {"abc:/\n", "x:y/\n", ":abc/\n", "w:1a/\n"})
        EXPECT_NE(folders.out.find(listed), std::string::npos) << listed << " in " << folders.out;

    const SRun renamed = plq({"rename", archive, "wall", "wall:"});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    const SRun paths = plq({"ls", archive, "--paths"});
    EXPECT_NE(paths.out.find("wall:\n"), std::string::npos) << paths.out;
    EXPECT_EQ(paths.out.find("wall\n"), std::string::npos) << paths.out;
    // "wall:" is the texture's whole name, not "wall" and an empty face number.
    const SRun back = plq({"rename", archive, "wall:", "wall"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_NE(plq({"ls", archive, "--paths"}).out.find("wall\n"), std::string::npos);
}

TEST_F(PlqTest, AddRefusesASizeThatIsNoPowerOfTwoFrom64Up) {
    ASSERT_EQ(plq({"new", archive}).status, 0);
    const std::string picture = std::string(PELMORA_TEST_DATA) + "/png/pngsuite/basn2c08.png";
    const Bytes before = ReadBytes(archive);
    for (const std::string size : {"256x100", "100x256", "256x96", "256x32", "256x0", "256x", "256x65536", "256x128x"}) {
        const SRun r = plq({"add", archive, picture, "--size", size});
        EXPECT_EQ(r.status, 2) << size;
        EXPECT_NE(r.err.find("invalid --size " + size), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(archive), before);
    // The same picture at a size of powers of two is taken.
    const SRun r = plq({"add", archive, picture, "--size", "256x64", "--name", "fine"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(plq({"ls", archive, "--json"}).out);
    EXPECT_EQ(j["root"]["textures"][0]["faces"][0]["width"], 256);
    EXPECT_EQ(j["root"]["textures"][0]["faces"][0]["height"], 64);
}
