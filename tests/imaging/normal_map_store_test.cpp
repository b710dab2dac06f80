/*
 * Checks how generated images become texture faces: which name a new texture gets, when results go
 * to the source texture instead, and what happens at the face limit. Tests build a folder with
 * AddTexture; the storing ones then fill an output with FillOutput and look at the faces that
 * arrive. Source faces and results differ in size and bytes, so the two can be told apart.
 */
#include <gtest/gtest.h>

#include "model/folder.h"
#include "codec/face_pack.h"
#include "fixtures.h"
#include "imaging/normal_map_store.h"

using namespace imgproc_test;

namespace {

CTexture* AddTexture(CTexFolder& folder, const std::string& name, uint32_t faces) {
    CTexture* t = folder.textures.findOrCreate(name);
    for (uint32_t i = 0; i < faces; ++i) t->appendFace(Uniform(2, 2, {uint8_t(i), 0, 0}).release());
    return t;
}

// Every byte of image i is 100 + i, so a stored face shows which result it came from. The count is
// narrowed to a byte and must stay below 256.
void FillOutput(SOutput& out, uint32_t count) {
    out.count = uint8_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        out.images[i].allocate(4, 4, 3);
        std::fill(out.images[i].data, out.images[i].data + out.images[i].byteSize(), uint8_t(100 + i));
    }
}

TEST(DerivedTextureName, EditorRule) {
    CTexFolder folder;
    AddTexture(folder, "rock", 1);
    AddTexture(folder, "rock1", 1);
    AddTexture(folder, "stone", 1);
    AddTexture(folder, "stone0", 1);
    AddTexture(folder, "abcdefgh", 1);
    EXPECT_EQ(derivedTextureName(folder, "rock"), "rock0");      // free
    EXPECT_EQ(derivedTextureName(folder, "rock1"), "rock2");     // ends in a digit: taken by itself
    EXPECT_EQ(derivedTextureName(folder, "stone"), "stone1");    // stone0 taken
    EXPECT_EQ(derivedTextureName(folder, "abcdefgh"), "abcdefg1");  // 8 characters: no "0"
}

TEST(StoreResults, OneFaceRunAppendsToTheSource) {
    CTexFolder folder;
    CTexture* t = AddTexture(folder, "rock", 4);
    SOutput out;
    FillOutput(out, 1);
    EXPECT_EQ(storeResults(folder, *t, false, true, CompressionMode::BZ2, out), t);
    // The four source faces hold indices 0 to 3, so the result lands at 4.
    ASSERT_EQ(t->faceCount, 5);
    EXPECT_TRUE(t->faces[4].image->normalMap);
    EXPECT_NE(t->faces[4].packed, nullptr);
    EXPECT_TRUE(RecordCrcMatches(t->faces[4].packed, t->faces[4].packedSize));
    EXPECT_NE(t->faces[4].image, &out.images[0]);  // a copy, the store keeps its image
    EXPECT_EQ(folder.textures.count(), 1u);
}

TEST(StoreResults, WholeTextureRunCreatesANamedTexture) {
    CTexFolder folder;
    CTexture* t = AddTexture(folder, "rock", 3);
    SOutput out;
    FillOutput(out, 2);
    // The third argument chooses a new texture over the source; the fourth becomes the normalMap
    // flag of the stored images.
    CTexture* made = storeResults(folder, *t, true, false, CompressionMode::BZ2, out);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "rock0");
    EXPECT_EQ(folder.textures.find("rock0"), made);
    ASSERT_EQ(made->faceCount, 2);
    EXPECT_FALSE(made->faces[0].image->normalMap);
    EXPECT_EQ(*made->faces[1].image->pixel(0, 0), 101);
    EXPECT_EQ(t->faceCount, 3);

    // No results (every face was a normal map): the new texture is still made, empty.
    out.count = 0;
    // The first run took rock0, so the same source now yields rock1.
    CTexture* empty = storeResults(folder, *t, true, true, CompressionMode::BZ2, out);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->name, "rock1");
    EXPECT_EQ(empty->faceCount, 0);
}

TEST(StoreResults, ResultsBeyondTheFaceLimitAreDropped) {
    CTexFolder folder;
    // 253 faces leave room for two more, so two of the four results are stored and the return
    // value counts just those.
    CTexture* t = AddTexture(folder, "full", 253);
    SOutput out;
    FillOutput(out, 4);
    EXPECT_EQ(appendResults(*t, true, CompressionMode::BZ2, out), 2u);
    EXPECT_EQ(t->faceCount, 255);
}

} // namespace
