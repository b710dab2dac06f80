// The files an import takes from a directory: sorted by their path name by name, pictures by
// extension, texture files by content, companions and other files skipped.
#include <gtest/gtest.h>

#include <filesystem>

#include "pictures/import_walk.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& path, const std::vector<uint8_t>& bytes = {1, 2, 3}) {
    fs::create_directories(path.parent_path());
    testsupport::WriteBytes(path.string(), bytes);
}

TEST(ImportWalk, OrderFoldersAndSkips) {
    testsupport::TempDir dir;
    const fs::path root = dir.path() / "in";
    // Created out of order; "a/" sorts before "a-b.png" and "a.png" because names compare first.
    for (const char* name : {"z.PNG", "a.png", "a-b.png", "a/b.jpg", "a/c/d.tga", "a/c/d.alpha.tga", "notes.txt"})
        Touch(root / name);
    std::vector<SImportFile> files;
    std::vector<SImportSkip> skipped;
    std::string error;
    ASSERT_TRUE(ListImportDirectory(root.string(), files, skipped, error)) << error;

    std::vector<std::string> paths;
    for (const SImportFile& f : files) paths.push_back(fs::path(f.path).lexically_relative(root).string());
    EXPECT_EQ(paths, (std::vector<std::string>{"a/b.jpg", "a/c/d.tga", "a-b.png", "a.png", "z.PNG"}));
    EXPECT_EQ(files[1].folders, (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(files[4].folders.empty());
    for (const SImportFile& f : files) EXPECT_TRUE(f.picture) << f.path;

    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(fs::path(skipped[0].path).filename(), "d.alpha.tga");
    EXPECT_EQ(fs::path(skipped[1].path).filename(), "notes.txt");
    EXPECT_EQ(skipped[1].reason, "neither a picture nor a texture file");
}

// A link back up the tree is not followed, so the walk ends.
TEST(ImportWalk, LinksToDirectoriesAreNotFollowed) {
    testsupport::TempDir dir;
    const fs::path root = dir.path() / "in";
    Touch(root / "sub/x.bmp");
    fs::create_directory_symlink(root, root / "sub/loop");
    std::vector<SImportFile> files;
    std::vector<SImportSkip> skipped;
    std::string error;
    ASSERT_TRUE(ListImportDirectory(root.string(), files, skipped, error)) << error;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_FALSE(ListImportDirectory((dir.path() / "missing").string(), files, skipped, error));
    EXPECT_NE(error.find("missing"), std::string::npos);
}

}  // namespace
