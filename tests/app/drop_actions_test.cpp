// The rules of dragging, without any window.
#include <gtest/gtest.h>

#include "app/drop_actions.h"

namespace {

constexpr SDragNode NoNode{};
constexpr SDragNode Folder{true, 0};
constexpr SDragNode OpenFolder{true, 1};
constexpr SDragNode EmptyTexture{true, -1};
constexpr SDragNode OneFace{true, 3};
constexpr SDragNode Faces{true, 2};

}  // namespace

TEST(DropRules, TreeDragsFromTheTree) {
    struct SCase {
        SDragNode dragged, target;
        bool targetIsDragged, accepted;
    };
    const SCase cases[] = {
        {Faces, NoNode, false, false},        // nowhere
        {Faces, Faces, true, false},          // onto itself
        {Faces, OneFace, false, true},        // merge
        {OneFace, EmptyTexture, false, true}, // merge into a texture without faces
        {Faces, Folder, false, true},         // move
        {EmptyTexture, Folder, false, true},  // a texture without faces can still move
        {EmptyTexture, Faces, false, false},  // ... but has nothing to merge
        {Folder, Faces, false, false},        // a folder never onto a texture
        {OpenFolder, OpenFolder, false, true},
        {Folder, Folder, true, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(TreeAcceptsTreeDrag(c.dragged, c.target, c.targetIsDragged), c.accepted)
            << c.dragged.imageIndex << " onto " << c.target.imageIndex;
}

TEST(DropRules, TreeDragsFromTheListAndListDragsFromTheTree) {
    EXPECT_FALSE(TreeAcceptsListDrag(NoNode, false));
    EXPECT_TRUE(TreeAcceptsListDrag(Folder, false));
    EXPECT_TRUE(TreeAcceptsListDrag(Faces, false));
    EXPECT_TRUE(TreeAcceptsListDrag(EmptyTexture, true));  // faces onto any texture
    EXPECT_FALSE(TreeAcceptsListDrag(OpenFolder, true));   // but not onto a folder

    EXPECT_TRUE(ListAcceptsTreeDrag(true, OneFace));
    EXPECT_TRUE(ListAcceptsTreeDrag(true, EmptyTexture));
    EXPECT_FALSE(ListAcceptsTreeDrag(false, OneFace));
    EXPECT_FALSE(ListAcceptsTreeDrag(true, Folder));
    EXPECT_FALSE(ListAcceptsTreeDrag(true, NoNode));
}
