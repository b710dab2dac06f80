// AppendFaces: faces from outside the archive join one texture as one step of the history.
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/history.h"
#include "document/operations.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// Appends `n` faces of 1 x 1 pixel whose byte tells them apart, counting from `first`.
void AppendFacesTo(CTexture& t, uint32_t n, uint8_t first) {
    for (uint32_t i = 0; i < n; ++i) {
        auto* image = new CImage(1, 1, 1);
        // The largest call here, 255 faces from 0, gives the bytes 0 to 254, so no value repeats
        // within one call.
        image->data[0] = uint8_t(first + i);
        t.appendFace(image);
    }
}

std::vector<int> FaceBytes(const CTexture& t) {
    std::vector<int> bytes;
    for (uint32_t i = 0; i < t.faceCount; ++i) bytes.push_back(t.faces[i].image->data[0]);
    return bytes;
}

class AppendFacesTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(AppendFacesTest, ANewTextureAndItsFacesComeAndGoAsOneStep) {
    CDocument document;
    NewArchive(document, dir.file("a.plq"));
    CTexture source;
    AppendFacesTo(source, 3, 10);
    CTexture* t = AppendFaces(document, document.rootFolder, "brick", source);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(document.rootFolder.textures.find("brick"), t);
    EXPECT_EQ(FaceBytes(*t), (std::vector<int>{10, 11, 12}));
    // The source ends up empty: its faces move to the new texture.
    EXPECT_EQ(source.faceCount, 0);
    EXPECT_EQ(document.history.undoDescription(), "Add 3 faces to brick");
    EXPECT_TRUE(document.archiveModified);

    ASSERT_TRUE(document.history.undo());
    EXPECT_EQ(document.rootFolder.textures.find("brick"), nullptr);
    EXPECT_FALSE(document.history.canUndo());
    EXPECT_FALSE(document.archiveModified);
    ASSERT_TRUE(document.history.redo());
    // Redo must bring back the same texture object, not an equal one, as the old pointer is
    // compared and then read.
    ASSERT_EQ(document.rootFolder.textures.find("brick"), t);
    EXPECT_EQ(FaceBytes(*t), (std::vector<int>{10, 11, 12}));
}

TEST_F(AppendFacesTest, AnExistingTextureKeepsItsFacesFirstAndNeverPasses255) {
    struct SCase {
        uint32_t had, added;
        bool taken;
    };
    // The sum may reach 255 but not pass it: 250 + 5 is taken, 250 + 6 is refused as a whole. An
    // empty source is refused too.
    const SCase cases[] = {{1, 2, true}, {250, 5, true}, {250, 6, false}, {255, 1, false}, {4, 0, false}};
    for (const SCase& c : cases) {
        CDocument document;
        NewArchive(document, dir.file("a.plq"));
        CTexture start;
        AppendFacesTo(start, c.had, 0);
        // The first append makes the texture and is itself a step, so the history holds one step
        // before the append under test.
        CTexture* t = AppendFaces(document, document.rootFolder, "wall", start);
        ASSERT_NE(t, nullptr);
        const std::vector<int> old = FaceBytes(*t);
        CTexture source;
        AppendFacesTo(source, c.added, 100);
        // A refused append must return something other than t, and below its source still has all
        // its faces.
        EXPECT_EQ(AppendFaces(document, document.rootFolder, "wall", source) == t, c.taken) << c.had << " + " << c.added;
        std::vector<int> expected = old;
        if (c.taken)
            for (uint32_t i = 0; i < c.added; ++i) expected.push_back(int(100 + i));
        EXPECT_EQ(FaceBytes(*t), expected) << c.had << " + " << c.added;
        EXPECT_EQ(source.faceCount, c.taken ? 0u : c.added);
        // A refusal leaves no step; an append is one step, after the one that made the texture.
        ASSERT_TRUE(document.history.undo());
        // For 250 + 5 the undo takes back the append, and t remains with 250 faces. For 250 + 6 it
        // takes back the making of the texture, so t is no longer found and its faces are not
        // read.
        EXPECT_EQ(document.rootFolder.textures.find("wall") == t, c.taken);
        if (c.taken) {
            EXPECT_EQ(FaceBytes(*t), old);
        }
    }
}

}  // namespace
