// The names of a many-file export: files of one export never share a name, directories are never
// a file's name, and files already there are listed (to be asked about) or kept beside new names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "codec/face_pack.h"
#include "io/export_plan.h"
#include "io/tex_file.h"
#include "list/messages.h"
#include "support/temp_dir.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using Stems = std::vector<std::string>;

// Apart from directories, names go in item order: the first item to want a file keeps it, and a
// later one appends -1, -2 and so on to its own stem, so a taken x-1 becomes x-1-1, not x-2. The
// files of an item share one stem: with a.alpha.bmp in use, a turns into a-1 for both its files,
// and renamed names just the first. Directories count before the items that need them are reached:
// rock gives way to the later rock/x.
TEST(ExportPlan, NamesTakenWithinTheExportGetTheNextFreeEnding) {
    TempDir dir;
    const struct {
        const char* name;
        std::vector<SExportItem> items;
        Stems stems;
        Stems renamed;
    } cases[] = {
        {"face 0 of a and a texture a_0",
         {{"a_0", {".bmp"}}, {"a_1", {".bmp"}}, {"a_0", {".bmp"}}},
         {"a_0", "a_1", "a_0-1"},
         {"a_0.bmp as a_0-1.bmp"}},
        {"three of one name",
         {{"x", {".tex"}}, {"x", {".tex"}}, {"x", {".tex"}}},
         {"x", "x-1", "x-2"},
         {"x.tex as x-1.tex", "x.tex as x-2.tex"}},
        {"a later item's own name taken by an earlier renamed one",
         {{"x", {".dds"}}, {"x", {".dds"}}, {"x-1", {".dds"}}},
         {"x", "x-1", "x-1-1"},
         {"x.dds as x-1.dds", "x-1.dds as x-1-1.dds"}},
        {"an alpha companion and a texture named like it",
         {{"a", {".bmp", ".alpha.bmp"}}, {"a.alpha", {".bmp"}}},
         {"a", "a.alpha-1"},
         {"a.alpha.bmp as a.alpha-1.bmp"}},
        {"a companion's name taken before it",
         {{"a.alpha", {".bmp"}}, {"a", {".bmp", ".alpha.bmp"}}},
         {"a.alpha", "a-1"},
         {"a.bmp as a-1.bmp"}},
        {"a file named like a subfolder's directory",
         {{"rock", {""}}, {"rock/x", {""}}, {"rock/x/y", {""}}},
         {"rock-1", "rock/x-1", "rock/x/y"},
         {"rock as rock-1", "rock/x as rock/x-1"}},
        {"no collision", {{"a", {".png"}}, {"b", {".png"}}, {"A", {".png"}}}, {"a", "b", "A"}, {}},
    };
    // In an empty directory only collisions inside the export remain, so existing stays empty even
    // under Replace.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SExportPlan plan = PlanExport(dir.path().string(), c.items, ExistingFiles::Replace);
        EXPECT_EQ(plan.stems, c.stems);
        EXPECT_EQ(plan.renamed, c.renamed);
        EXPECT_TRUE(plan.existing.empty());
    }
}

// One taken file moves a whole item: b.bmp is free, yet KeepAndRename turns b into b-1 because
// b.alpha.bmp is there. Replace keeps that stem and lists the file; only the directory c.bmp still
// forces a new name.
TEST(ExportPlan, FilesAlreadyThereAreListedOrKeptBesideNewNames) {
    TempDir dir;
    WriteBytes(dir.file("a_0.bmp"), {1});
    WriteBytes(dir.file("b.alpha.bmp"), {2});
    fs::create_directories(dir.path() / "c.bmp");  // a directory is never replaced
    const std::vector<SExportItem> items = {
        {"a_0", {".bmp"}}, {"b", {".bmp", ".alpha.bmp"}}, {"c", {".bmp"}}, {"d", {".bmp"}}};

    const SExportPlan replace = PlanExport(dir.path().string(), items, ExistingFiles::Replace);
    EXPECT_EQ(replace.stems, (Stems{"a_0", "b", "c-1", "d"}));
    EXPECT_EQ(replace.existing, (Stems{"a_0.bmp", "b.alpha.bmp"}));
    EXPECT_EQ(replace.renamed, (Stems{"c.bmp as c-1.bmp"}));
    EXPECT_EQ(replace.path(1, ".alpha.bmp"), dir.file("b.alpha.bmp"));
    EXPECT_EQ(ExistingFilesText(replace), "2 files already exist in " + dir.path().string() + ": a_0.bmp, b.alpha.bmp.");
    // The second argument limits how many names are spelled out; the count in front still covers
    // them all.
    EXPECT_EQ(ExistingFilesText(replace, 1),
              "2 files already exist in " + dir.path().string() + ": a_0.bmp and 1 more.");

    const SExportPlan keep = PlanExport(dir.path().string(), items, ExistingFiles::KeepAndRename);
    EXPECT_EQ(keep.stems, (Stems{"a_0-1", "b-1", "c-1", "d"}));
    EXPECT_TRUE(keep.existing.empty());
    EXPECT_EQ(ExistingFilesText(keep), "");
    EXPECT_EQ(RenamedFilesText(keep, 2),
              "3 files got other names, as another file of this export or one already there had the same: "
              "a_0.bmp as a_0-1.bmp, b.bmp as b-1.bmp and 1 more.");
}

// Export All on a texture "a" of two faces and a texture "a_0": three files, none lost, and a file
// already there kept byte for byte when asked to.
TEST(ExportPlan, ExportAllWritesEveryFaceUnderItsOwnName) {
    TempDir dir;
    CTexFolder root;
    // Fills each face with one value, first + i, so a single byte read back tells which face a
    // file holds: 10 and 11 for a, 20 for a_0.
    auto add = [&](const char* name, int faces, uint8_t first) {
        CTexture* t = root.textures.findOrCreate(name);
        for (int i = 0; i < faces; ++i) {
            SFace* f = t->appendFace(new CImage(64, 64, 1));
            std::memset(f->image->data, first + i, f->image->byteSize());
            PackFace(*f, CompressionMode::None);
        }
    };
    add("a", 2, 10);
    add("a_0", 1, 20);
    const std::string base = dir.file("exported");
    fs::create_directories(base);
    // Occupies the name that face 1 of a would take.
    WriteBytes(base + "/a_1", {9, 9});

    SExportPlan plan;
    EXPECT_EQ(ExportAll(root, base, ExistingFiles::KeepAndRename, &plan), 3u);
    // The faces of a are named by index, a_0 and a_1, while the single face of a_0 keeps the bare
    // name, and there the two collide.
    EXPECT_EQ(plan.stems, (Stems{"a_0", "a_1-1", "a_0-1"}));
    EXPECT_EQ(ReadBytes(base + "/a_1"), (std::vector<uint8_t>{9, 9}));
    // Version byte, 8-byte header, then the raw pixels: the first pixel tells the face.
    EXPECT_EQ(ReadBytes(base + "/a_0").at(9), 10);
    EXPECT_EQ(ReadBytes(base + "/a_1-1").at(9), 11);
    EXPECT_EQ(ReadBytes(base + "/a_0-1").at(9), 20);

    // After the first run all three names exist. Replace reuses a_0 and a_1, but the second a_0
    // still gets its ending, as that clash is inside the export.
    EXPECT_EQ(PlanExportAll(root, base, ExistingFiles::Replace).existing, (Stems{"a_0", "a_1", "a_0-1"}));
    EXPECT_EQ(ExportAll(root, base, ExistingFiles::Replace), 3u);
    // The old two-byte file would make at(9) throw, so this also shows that it was replaced.
    EXPECT_EQ(ReadBytes(base + "/a_1").at(9), 11);
}

}  // namespace
