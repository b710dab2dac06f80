// The model changes of drops: merges and moves under free names, as operations of the document.
// Each operation leaves its step in the fixture document's history, and the steps point into the
// folders they changed: the folders belong to the fixture too, so they outlive the steps, which go
// with the history's reset when each test ends.
#include <gtest/gtest.h>

#include <deque>

#include "document/document.h"
#include "document/history.h"
#include "document/operations.h"
#include "model/folder.h"

namespace {

// A texture with `n` faces of 1 x 1 pixel whose byte tells the face apart.
CTexture* AddTexture(CTexFolder& folder, const std::string& name, uint32_t n, uint8_t first = 0) {
    CTexture* t = folder.textures.findOrCreate(name);
    t->parent = &folder;
    for (uint32_t i = 0; i < n; ++i) {
        auto* image = new CImage(1, 1, 1);
        image->data[0] = uint8_t(first + i);
        t->appendFace(image);
    }
    return t;
}

std::vector<int> FaceBytes(const CTexture& t) {
    std::vector<int> bytes;
    for (uint32_t i = 0; i < t.faceCount; ++i) bytes.push_back(t.faces[i].image->data[0]);
    return bytes;
}

class DropOperations : public testing::Test {
protected:
    void TearDown() override {
        document.history.reset();
        folders_.clear();
    }
    // A folder that lives until the history has let go of every step made in it.
    CTexFolder& Folder() { return folders_.emplace_back(); }

private:
    std::deque<CTexFolder> folders_;

protected:
    CDocument document;  // after the folders: its steps go first
};

}  // namespace

TEST_F(DropOperations, MergeNeverExceeds255Faces) {
    struct SCase {
        uint32_t dragged, target;
        bool merged;
    };
    const SCase cases[] = {{200, 100, false}, {100, 155, true}, {101, 155, false}, {0, 255, true}, {3, 0, true}};
    for (const SCase& c : cases) {
        CTexFolder& folder = Folder();
        CTexture* t = AddTexture(folder, "t", c.dragged, 0);
        CTexture* u = AddTexture(folder, "u", c.target, 100);
        std::vector<int> expected = FaceBytes(*u);
        for (int b : FaceBytes(*t)) expected.push_back(b);
        const size_t steps = document.history.undoCount();
        EXPECT_EQ(MergeTexture(document, folder, t, *u), c.merged) << c.dragged << " into " << c.target;
        EXPECT_EQ(document.history.undoCount(), steps + (c.merged ? 1 : 0)) << c.dragged << " into " << c.target;
        if (c.merged) {
            EXPECT_EQ(folder.textures.find("t"), nullptr);
            EXPECT_EQ(FaceBytes(*u), expected);
        } else {
            ASSERT_EQ(folder.textures.find("t"), t);
            EXPECT_EQ(t->faceCount, c.dragged);
            EXPECT_EQ(u->faceCount, c.target);
        }
    }
}

TEST_F(DropOperations, MergeRefusesATextureItsFolderDoesNotHold) {
    CTexFolder& a = Folder();
    CTexFolder& b = Folder();
    CTexture* t = AddTexture(a, "t", 2);
    CTexture* u = AddTexture(a, "u", 2);
    EXPECT_FALSE(MergeTexture(document, b, t, *u));  // b holds no t
    EXPECT_FALSE(MergeTexture(document, a, u, *u));  // into itself
    EXPECT_EQ(u->faceCount, 2);
    EXPECT_EQ(a.textures.count(), 2u);
}

TEST_F(DropOperations, MovedTexturesTakeTheNextFreeName) {
    CTexFolder& from = Folder();
    CTexFolder& to = Folder();
    AddTexture(to, "stone", 1);
    AddTexture(to, "stone1", 1);
    AddTexture(to, "wood", 1);
    CTexture* stone = AddTexture(from, "stone", 2);
    CTexture* wood = AddTexture(from, "wood", 2);
    CTexture* abc = AddTexture(from, "abcdefgh", 2);
    AddTexture(to, "abcdefgh", 1);
    EXPECT_TRUE(MoveTexture(document, from, stone, to));
    EXPECT_TRUE(MoveTexture(document, from, wood, to));
    EXPECT_TRUE(MoveTexture(document, from, abc, to));
    EXPECT_EQ(stone->name, "stone2");
    EXPECT_EQ(wood->name, "wood1");
    EXPECT_EQ(abc->name, "abcdefg1");
    EXPECT_EQ(stone->parent, &to);
    EXPECT_EQ(from.textures.count(), 0u);
    EXPECT_EQ(to.textures.find("stone2"), stone);
    EXPECT_TRUE(to.textures.isSorted());
    // Not in the source folder, or source and target the same: nothing.
    EXPECT_FALSE(MoveTexture(document, from, stone, to));
    EXPECT_FALSE(MoveTexture(document, to, stone, to));
    EXPECT_EQ(stone->name, "stone2");
    // Three steps, one per move; undone, every texture is back under its own name.
    ASSERT_EQ(document.history.undoCount(), 3u);
    while (document.history.undo()) {
    }
    EXPECT_EQ(from.textures.find("stone"), stone);
    EXPECT_EQ(from.textures.find("wood"), wood);
    EXPECT_EQ(from.textures.find("abcdefgh"), abc);
    EXPECT_EQ(stone->parent, &from);
    EXPECT_EQ(to.textures.count(), 4u);
}

TEST_F(DropOperations, TextureStaysWhenNoNameIsFree) {
    CTexFolder& from = Folder();
    CTexFolder& to = Folder();
    for (char c = '0'; c <= '9'; ++c) AddTexture(to, std::string(1, c), 1);
    CTexture* t = AddTexture(from, "5", 1);
    EXPECT_FALSE(MoveTexture(document, from, t, to));
    EXPECT_EQ(from.textures.find("5"), t);
    EXPECT_EQ(to.textures.count(), 10u);
    EXPECT_FALSE(document.history.canUndo());  // a refused move leaves no step
}

TEST_F(DropOperations, FolderNeverMovesIntoItselfOrBelowIt) {
    CTexFolder& root = Folder();
    CTexFolder* a = root.findOrCreate("a");
    CTexFolder* b = a->findOrCreate("b");
    CTexFolder* c = b->findOrCreate("c");
    CTexFolder* other = root.findOrCreate("other");
    other->findOrCreate("b");
    EXPECT_FALSE(MoveFolder(document, root, a, *c));
    EXPECT_FALSE(MoveFolder(document, root, a, *a));
    EXPECT_FALSE(MoveFolder(document, root, a, root));
    EXPECT_FALSE(MoveFolder(document, *a, b, *b));
    EXPECT_EQ(root.find("a"), a);
    EXPECT_EQ(a->find("b"), b);
    // A real move keeps everything below the folder and renames on a clash.
    EXPECT_TRUE(MoveFolder(document, *a, b, *other));
    EXPECT_EQ(a->count(), 0u);
    EXPECT_EQ(other->find("b1"), b);
    EXPECT_EQ(b->find("c"), c);
}

TEST_F(DropOperations, FacesMoveToTheEndHighestFirstAndStopWhenFull) {
    {
        CTexFolder& f = Folder();
        CTexture* s = AddTexture(f, "s", 5, 10);
        EXPECT_EQ(MoveFaces(document, *s, {0, 2, 4}, *s), 3u);
        EXPECT_EQ(FaceBytes(*s), (std::vector<int>{11, 13, 14, 12, 10}));
    }
    {
        CTexFolder& f = Folder();
        CTexture* s = AddTexture(f, "s", 4, 10);
        CTexture* u = AddTexture(f, "u", 253, 0);
        // Room for two: faces 3 and 2 go, 0 stays where it is.
        EXPECT_EQ(MoveFaces(document, *s, {0, 2, 3}, *u), 2u);
        EXPECT_EQ(u->faceCount, 255);
        EXPECT_EQ(FaceBytes(*s), (std::vector<int>{10, 11}));
        EXPECT_EQ(u->faces[253].image->data[0], 13);
        EXPECT_EQ(u->faces[254].image->data[0], 12);
    }
    {
        CTexFolder& f = Folder();
        CTexture* s = AddTexture(f, "s", 2, 10);
        CTexture* u = AddTexture(f, "u", 0);
        EXPECT_EQ(MoveFaces(document, *s, {1, 7}, *u), 1u);  // a position beyond the faces is skipped
        EXPECT_EQ(FaceBytes(*u), (std::vector<int>{11}));
        EXPECT_EQ(s->faces[1].image, nullptr);  // the emptied slot owns nothing
    }
}

TEST_F(DropOperations, ListedTexturesMergeUntilOneNoLongerFits) {
    CTexFolder& l = Folder();
    AddTexture(l, "a", 100, 0);
    AddTexture(l, "b", 100, 100);
    AddTexture(l, "c", 10, 200);
    CTexture* u = AddTexture(l, "u", 100, 0);
    // Highest position first: u (3) is skipped, c (2) and b (1) merge (210 faces), a (0) would
    // make 310 and ends the loop.
    EXPECT_EQ(MergeTextures(document, l, {0, 1, 2, 3}, *u), 2u);
    EXPECT_EQ(u->faceCount, 210);
    EXPECT_EQ(u->faces[100].image->data[0], 200);  // c's faces came first
    EXPECT_EQ(u->faces[110].image->data[0], 100);
    EXPECT_EQ(l.textures.find("c"), nullptr);
    EXPECT_EQ(l.textures.find("b"), nullptr);
    EXPECT_EQ(l.textures.find("a")->faceCount, 100);
    // A missing position ends the loop at once.
    CTexture* v = AddTexture(l, "v", 1);
    EXPECT_EQ(MergeTextures(document, l, {0, 9}, *v), 0u);
    EXPECT_EQ(v->faceCount, 1);
}

TEST_F(DropOperations, ListedTexturesMoveWithFreeNames) {
    CTexFolder& l = Folder();
    CTexFolder& q = Folder();
    AddTexture(l, "a", 1);
    AddTexture(l, "b", 1);
    AddTexture(l, "c", 1);
    AddTexture(q, "b", 1);
    EXPECT_EQ(MoveTextures(document, l, {0, 1, 2}, q), 3u);
    EXPECT_EQ(l.textures.count(), 0u);
    for (const char* name : {"a", "b", "b1", "c"}) EXPECT_NE(q.textures.find(name), nullptr) << name;
    EXPECT_EQ(MoveTextures(document, q, {0}, q), 0u);
}
