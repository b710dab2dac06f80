/*
 * Checks how a texture owns and stores its faces, how the slot table beneath it grows, and how a
 * tree of folders is searched, pruned and cleared. Images and packed bytes are handed over as raw
 * pointers, and a count of destroyed images shows that none is leaked or deleted twice. Slots come
 * in chunks that stay where they are, so pointers to earlier faces outlast later appends. The
 * folder tests share a fixture that builds the same small tree for each of them, and most compare
 * addresses, since a name can occur twice in that tree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "list/exception.h"
#include "model/face_table.h"
#include "model/folder.h"
#include "model/texture.h"

namespace {

// An image that counts how many of its kind were destroyed.
int imageDeaths = 0;
struct CountedImage : CImage {
    CountedImage() : CImage(1, 1, 1) { data[0] = 0; }
    ~CountedImage() override { ++imageDeaths; }
};

TEST(CTexture, RemoveFaceShiftsLaterFacesDown) {
    // The counter is global and outlives a test, so it starts again from zero here.
    imageDeaths = 0;
    auto* t = new CTexture;
    CImage* images[3];
    for (auto& img : images) {
        img = new CountedImage;
        SFace* f = t->appendFace(img);
        f->setPacked(new uint8_t[4], 4);
    }
    t->removeFace(0);
    // One death means that closing the gap moved the two later image pointers down without
    // destroying what they point to.
    EXPECT_EQ(imageDeaths, 1);
    ASSERT_EQ(t->faceCount, 2);
    EXPECT_EQ(t->faces[0].image, images[1]);
    EXPECT_EQ(t->faces[1].image, images[2]);
    t->removeFace(2);  // at faceCount: nothing
    EXPECT_EQ(t->faceCount, 2);
    delete t;
    EXPECT_EQ(imageDeaths, 3);  // exactly the two faces left, once each
}

TEST(CTexture, AppendAfterRemovingTheOnlyFaceReusesSlotZero) {
    CTexture t;
    t.appendFace(new CImage(1, 1, 1))->setPacked(new uint8_t[8], 8);
    t.removeFace(0);
    EXPECT_EQ(t.faceCount, 0);
    SFace* f = t.appendFace(new CImage(1, 1, 1));
    EXPECT_EQ(f, &t.faces[0]);
    // The reused slot must not show the 8 packed bytes of the face that was removed from it.
    EXPECT_EQ(f->packed, nullptr);
    EXPECT_EQ(f->packedSize, 0u);
}

TEST(CTexture, RefusesThe256thFace) {
    CTexture t;
    for (int i = 0; i < 255; ++i) ASSERT_NE(t.appendFace(new CImage(1, 1, 1)), nullptr);
    EXPECT_TRUE(t.isFull());
    // This image lives on the stack: a refused append must leave it with the caller, as a texture
    // that kept it would delete it a second time.
    CImage extra(1, 1, 1);
    EXPECT_EQ(t.appendFace(&extra), nullptr);
    EXPECT_EQ(t.faceCount, 255);
}

TEST(CTexture, HoldsSlotsOnlyForTheFacesItUsesAndNeverMovesThem) {
    CTexture t;
    EXPECT_EQ(t.faces.slotBytes(), 0u);
    std::vector<SFace*> appended;
    // Slots come in chunks of 1, 2, 4, ... 128: one face needs 1 slot, six faces 7, 255 faces 255.
    const std::pair<int, uint32_t> slotsAfter[] = {{1, 1}, {2, 3}, {3, 3}, {6, 7}, {8, 15}, {128, 255}, {255, 255}};
    int faces = 0;
    for (const auto& [count, slots] : slotsAfter) {
        while (faces < count) {
            appended.push_back(t.appendFace(new CImage(1, 1, 1)));
            appended.back()->image->data[0] = uint8_t(faces++);
        }
        // The eighth face outgrows the 1 + 2 + 4 slots, so a chunk of 8 makes 15; the 128th
        // outgrows 127 in the same way, and the chunk of 128 makes 255.
        EXPECT_EQ(t.faces.slotBytes(), slots * sizeof(SFace)) << count << " faces";
    }
    // Faces appended earlier are still where their pointers say, each in its own slot.
    for (uint32_t i = 0; i < 255; ++i) {
        ASSERT_EQ(appended[i], &t.faces[i]);
        EXPECT_EQ(t.faces[i].image->data[0], uint8_t(i));
    }
}

// A slot that was never made ready has no chunk behind it: reaching it throws instead of
// reading through a null pointer, in release builds too.
TEST(CFaceTable, SlotsNotMadeReadyThrow) {
    struct SCase {
        uint32_t ready;                // slots made ready first
        std::vector<uint32_t> usable;  // slots that can be reached
        std::vector<uint32_t> refused; // slots that throw
    };
    const SCase cases[] = {
        {0, {}, {0, 1, 6, 254}},
        {1, {0}, {1, 2, 3, 254}},
        {2, {0, 1, 2}, {3, 6, 7}},  // chunk 1 holds slots 1 and 2
        {6, {0, 5, 6}, {7, 14, 254}},
        {255, {0, 127, 254}, {255, 256, 4000, UINT32_MAX - 1}},  // beyond the table's capacity
    };
    for (const SCase& c : cases) {
        CFaceTable table;
        table.ready(c.ready);
        const CFaceTable& constTable = table;
        for (uint32_t i : c.usable) {
            EXPECT_EQ(table[i].image, nullptr) << c.ready << " ready, slot " << i;
            EXPECT_EQ(&constTable[i], &table[i]);
        }
        for (uint32_t i : c.refused) {
            for (const bool viaConst : {false, true}) {
                // Declared inside the loop, so that an access that fails to throw leaves it empty
                // and the comparison below fails.
                std::string text;
                try {
                    viaConst ? (void)constTable[i] : (void)table[i];
                } catch (CException* raw) {
                    text = raw->text();
                    // The exception is thrown as a pointer, so whoever catches it has to delete
                    // it.
                    delete raw;
                }
                EXPECT_EQ(text, "face slot " + std::to_string(i) + " is not ready") << c.ready << " ready";
            }
        }
    }
}

TEST(CTexture, SwapFacesExchangesAllFields) {
    CTexture t;
    CImage* a = new CImage(1, 1, 1);
    CImage* b = new CImage(2, 2, 1);
    // Only this face gets packed bytes, so a swap that left any of the checked fields behind would
    // show.
    t.appendFace(a)->setPacked(new uint8_t[3], 3);
    t.appendFace(b);
    t.swapFaces(0, 1);
    EXPECT_EQ(t.faces[0].image, b);
    EXPECT_EQ(t.faces[0].packed, nullptr);
    EXPECT_EQ(t.faces[1].image, a);
    EXPECT_EQ(t.faces[1].packedSize, 3u);
}

// root: textures {x}; folders a{ folders b{}, textures {} }, c{ textures {t} }, d{ x-texture only }
class FolderTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Root and d both hold a texture named x, so a search by name alone would find the wrong
        // owner for one of them.
        root.textures.findOrCreate("x");
        a = root.findOrCreate("a");
        b = a->findOrCreate("b");
        c = root.findOrCreate("c");
        t = c->textures.findOrCreate("t");
        d = root.findOrCreate("d");
        d->textures.findOrCreate("x");
    }
    CTexFolder root;
    CTexFolder *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    CTexture* t = nullptr;
};

TEST_F(FolderTree, FindFolderByPathReadsRootAsTheFolderReachedSoFar) {
    EXPECT_EQ(FindFolderByPath(&root, "root"), &root);
    // In "root\\a\\root\\b" the second "root" stays at a, and b is then looked up there.
    // "root\\d\\x" finds nothing because x is a texture, not a folder, and "A" fails because case
    // counts.
    const std::pair<const char*, CTexFolder*> cases[] = {
        {"root\\a", a},        {"a", a},          {"root\\a\\root\\b", b}, {"a\\b", b},
        {"root\\d\\x", nullptr}, {"", nullptr},   {"root\\q", nullptr},    {"root\\a\\b\\root", b},
        {"root\\root", &root}, {"A", nullptr},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(FindFolderByPath(&root, path), expected) << path;
}

TEST_F(FolderTree, AFolderNamedRootCannotBeReached) {
    CTexFolder* named = a->findOrCreate("root");
    EXPECT_EQ(FindFolderByPath(&root, "root\\a\\root"), a);
    EXPECT_NE(FindFolderByPath(&root, "root\\a\\root"), named);
}

TEST_F(FolderTree, FindFolderOfSearchesByIdentity) {
    EXPECT_EQ(root.findFolderOf(t), c);
    EXPECT_EQ(root.findFolderOf(root.textures.find("x")), &root);
    EXPECT_EQ(root.findFolderOf(d->textures.find("x")), d);
    CTexture stranger;
    // It shares its name with the texture in c but is another object, so it has no folder in this
    // tree.
    stranger.name = "t";
    EXPECT_EQ(root.findFolderOf(&stranger), nullptr);
}

TEST_F(FolderTree, FindParentOfSearchesByIdentity) {
    EXPECT_EQ(root.findParentOf(a), &root);
    EXPECT_EQ(root.findParentOf(b), a);
    EXPECT_EQ(root.findParentOf(&root), nullptr);
    CTexFolder stranger;
    stranger.name = "b";
    EXPECT_EQ(root.findParentOf(&stranger), nullptr);
}

TEST_F(FolderTree, PruneEmptyRemovesTextureLessChainsButKeepsItself) {
    root.pruneEmpty();
    // Looked up by name, as the pointers a and b must not be used once their folders are pruned.
    EXPECT_EQ(root.find("a"), nullptr);  // a held only the empty b
    EXPECT_EQ(root.find("c"), c);
    EXPECT_EQ(root.find("d"), d);

    CTexFolder lonely;
    lonely.findOrCreate("e")->findOrCreate("f");
    lonely.pruneEmpty();
    EXPECT_EQ(lonely.count(), 0u);
}

TEST_F(FolderTree, ClearEmptiesTheTreeButKeepsTheName) {
    root.name = "";
    root.markAll = true;
    root.clear();
    EXPECT_EQ(root.count(), 0u);
    EXPECT_EQ(root.textures.count(), 0u);
    EXPECT_EQ(root.name, "");
    EXPECT_TRUE(root.markAll);
    // Usable again afterwards.
    EXPECT_NE(root.findOrCreate("new"), nullptr);
}

}  // namespace
