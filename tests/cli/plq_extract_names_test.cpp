// plq extract never overwrites silently: files of one extract that would share a name get the
// next free ending (said on stderr), and files already in the output directory are refused,
// naming them, unless --force replaces them.
#include <gtest/gtest.h>

#include "list/byte_reader.h"
#include "support/plq_run.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// A version-0 texture file of a 64 x 64 picture whose bytes follow `seed`.
std::string TexFile(const TempDir& dir, const std::string& name, uint8_t seed) {
    Bytes b = {0};
    AppendU32(b, 64);
    AppendU32(b, 64);
    for (uint32_t i = 0; i < 64 * 64 * 3; ++i) b.push_back(uint8_t(i * seed + i / 64));
    WriteBytes(dir.file(name), b);
    return dir.file(name);
}

// An archive with a texture "a" of two faces and a texture "a_0": face 0 of a and a_0 both
// want a_0.EXT.
struct SCollidingArchive {
    TempDir dir;
    std::string archive = dir.file("c.plq");
    std::string out = dir.file("out");
    SCollidingArchive() {
        EXPECT_EQ(Plq({"new", archive}).status, 0);
        EXPECT_EQ(Plq({"add", archive, TexFile(dir, "f0.tex", 3), TexFile(dir, "f1.tex", 5), "--into", "a"}).status, 0);
        EXPECT_EQ(Plq({"add", archive, TexFile(dir, "a_0.tex", 7)}).status, 0);
    }
};

TEST(PlqExtractNames, FilesThatWouldShareANameGetTheNextFreeEnding) {
    SCollidingArchive a;
    for (const char* format : {"tex", "png", "bmp"}) {
        SCOPED_TRACE(format);
        const std::string out = a.out + "_" + format;
        const std::string ext = std::string(format) == "tex" ? "" : std::string(".") + format;
        const SRun r = Plq({"extract", a.archive, "--format", format, "--out", out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, out + "/a_0" + ext + "\n" + out + "/a_1" + ext + "\n" + out + "/a_0-1" + ext + "\n");
        EXPECT_NE(r.err.find("1 file got another name, as another file of this export or one already there had the "
                             "same: a_0" + ext + " as a_0-1" + ext + "."),
                  std::string::npos)
            << r.err;
    }
    // The renamed file holds the texture a_0: added back, its face is a_0's.
    const std::string back = a.dir.file("back.plq");
    ASSERT_EQ(Plq({"new", back}).status, 0);
    ASSERT_EQ(Plq({"add", back, a.out + "_tex/a_0-1"}).status, 0);
    EXPECT_EQ(Plq({"extract", back, "a_0-1", "--format", "raw", "--out", a.dir.file("r1")}).status, 0);
    EXPECT_EQ(Plq({"extract", a.archive, "a_0", "--format", "raw", "--out", a.dir.file("r2")}).status, 0);
    EXPECT_EQ(ReadBytes(a.dir.file("r1/a_0-1")), ReadBytes(a.dir.file("r2/a_0")));
}

TEST(PlqExtractNames, FilesAlreadyThereAreRefusedUnlessForced) {
    SCollidingArchive a;
    ASSERT_EQ(Plq({"extract", a.archive, "--format", "png", "--out", a.out}).status, 0);
    WriteBytes(a.out + "/a_1.png", {1, 2, 3});
    const SRun refused = Plq({"extract", a.archive, "--format", "png", "--out", a.out});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("3 files already exist in " + a.out +
                               ": a_0.png, a_1.png, a_0-1.png. Give --force to replace them; nothing was written"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadBytes(a.out + "/a_1.png"), (Bytes{1, 2, 3}));
    EXPECT_TRUE(refused.out.empty());

    const SRun forced = Plq({"extract", a.archive, "--format", "png", "--out", a.out, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_GT(ReadBytes(a.out + "/a_1.png").size(), 100u);
}

}  // namespace
