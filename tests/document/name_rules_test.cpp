// The name rules the editor and plq share: which names a new texture cannot take, and the least
// length of a typed name.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "document/document.h"
#include "document/history.h"
#include "document/operations.h"
#include "model/folder.h"
#include "model/names.h"

namespace {

class NameRules : public testing::Test {
protected:
    CTexture& Add(const std::string& name) {
        CTexture* t = folder.textures.findOrCreate(name);
        t->parent = &folder;
        return *t;
    }

    CTexFolder folder;
    CDocument document;  // after the folder: the renames' steps go first
};

}  // namespace

TEST_F(NameRules, ANewTextureNeedsANonEmptyNameNoTextureHas) {
    Add("empty");
    Add("caf\xE9");
    const std::pair<std::string, bool> cases[] = {{"", true},         {"empty", true},  {"caf\xE9", true},
                                                  {"Empty", false},   {"empty1", false}, {"caf", false},
                                                  {"caf\xC9", false}, {"_", false}};
    for (const auto& [name, inUse] : cases) EXPECT_EQ(TextureNameInUse(folder, name), inUse) << name;
    // A subfolder of that name does not take a texture's name.
    folder.findOrCreate("stone");
    EXPECT_FALSE(TextureNameInUse(folder, "stone"));
}

TEST_F(NameRules, TypedRenamesKeepTheLeastLength) {
    ASSERT_EQ(MinTypedNameLength, 3u);
    CTexture& t = Add("wall");
    const std::pair<std::string, RenameOutcome> cases[] = {
        {"ab", RenameOutcome::TooShort}, {"a\\b/", RenameOutcome::TooShort}, {"", RenameOutcome::TooShort},
        {"abc", RenameOutcome::Renamed}, {"a\\bcd", RenameOutcome::Renamed}};
    for (const auto& [typed, outcome] : cases)
        EXPECT_EQ(RenameTexture(document, folder, t, typed, MinTypedNameLength).outcome, outcome) << typed;
    EXPECT_EQ(t.name, "abcd");
    // The list's in-place rename has no least length.
    EXPECT_EQ(RenameTexture(document, folder, t, "x", 0).outcome, RenameOutcome::Renamed);
    EXPECT_EQ(t.name, "x");
}
