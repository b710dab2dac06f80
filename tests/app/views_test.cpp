// The tree and the list: what they show for a small archive, refreshes, and the selection.
#include <cstdio>

#include "editor_fixture.h"

using namespace editortest;

namespace {

using ViewsTest = SmallArchiveTest;

// The crc is read from the header of the packed record, so the tests expect the stored value and
// not one computed afresh. Eight zero-padded digits and the terminator exactly fill the nine
// chars: 0x1A2B becomes "00001A2B".
QString CrcOf(const SFace& f) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", SFaceHeader::read(f.packed).crc);
    return text;
}

int Ratio(const SFace& f) {
    const double raw = double(f.image->byteSize()), payload = double(f.packedSize - 8);
    return int(100.0 - payload / raw * 100.0);
}

}  // namespace

TEST_F(ViewsTest, TreeHoldsFoldersThenTexturesWithTheirImageIndices) {
    QTreeWidgetItem* root = form->rootNode();
    EXPECT_TRUE(root->isExpanded());
    // Folders precede textures: "top" comes last although it sorts before "wood".
    EXPECT_EQ(ChildTexts(root), QStringList({"stone", "wood", "top"}));
    EXPECT_EQ(ChildTexts(Node({"stone"})), QStringList({"big", "mixed", "none"}));
    // Paths below the root with the image index each node should carry: 0 for folders, 2 or 3 for
    // textures with faces, -1 for one without.
    const std::vector<std::pair<QStringList, int>> indices = {
        {{"stone"}, 0}, {{"wood"}, 0}, {{"top"}, 3}, {{"stone", "big"}, 3}, {{"stone", "mixed"}, 2},
        {{"stone", "none"}, -1}};
    for (const auto& [node, index] : indices) {
        // Must be fatal, since the next line dereferences the node.
        ASSERT_NE(Node(node), nullptr) << node.join("\\").toStdString();
        EXPECT_EQ(Node(node)->data(0, 0x0100).toInt(), index) << node.join("\\").toStdString();
    }
    // A texture without faces has an icon of its own, so its name lines up with the others.
    EXPECT_FALSE(Node({"stone", "none"})->icon(0).isNull());
    // QIcon has no equality operator, so both icons are rendered at 16 pixels and the images
    // compared.
    EXPECT_NE(Node({"stone", "none"})->icon(0).pixmap(16).toImage(), Node({"stone", "big"})->icon(0).pixmap(16).toImage());
    EXPECT_FALSE(Node({"stone", "mixed"})->icon(0).isNull());
    EXPECT_EQ(form->NodePath(Node({"stone", "mixed"})), "root\\stone\\mixed");
}

TEST_F(ViewsTest, FolderRowsSumAndAverageTheirFaces) {
    SelectNode(Node({"stone"}));
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(Row(0), QStringList({"big", "No", "4*4*1", "-125%", "1", "36", ""}));  // 100 - 36/16*100
    const CTexture& mixed = *Doc().rootFolder.find("stone")->textures.find("mixed");
    ASSERT_EQ(mixed.faceCount, 3);
    // Averages the already truncated percentages and truncates again. Averaging the doubles
    // instead could differ by one from the row.
    const int meanRatio = (Ratio(mixed.faces[0]) + Ratio(mixed.faces[1]) + Ratio(mixed.faces[2])) / 3;
    // 24 is three record headers of 8 bytes.
    const unsigned payload = mixed.faces[0].packedSize + mixed.faces[1].packedSize + mixed.faces[2].packedSize - 24;
    EXPECT_EQ(Row(1), QStringList({"mixed", "2", "6*6*3", QString::number(meanRatio) + "%", "3",
                                   QString::number(payload), ""}));
    // No faces means no raw size to divide by; the row must show zeros.
    EXPECT_EQ(Row(2), QStringList({"none", "No", "0*0*0", "0%", "0", "0", ""}));
    // The root node lists the root folder's textures.
    SelectNode(form->rootNode());
    // One row although the root also has two subfolders: folders get no rows in the list.
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(Row(0)[0], "top");
    EXPECT_EQ(Row(0)[1], "Yes");
}

TEST_F(ViewsTest, TextureNodeListsItsFacesWithSuffixesAndUpperCaseCrc) {
    SelectNode(Node({"stone", "mixed"}));
    const CTexture& mixed = *Doc().rootFolder.find("stone")->textures.find("mixed");
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(Row(0), QStringList({"mixed_0", "Yes", "8*8*3", QString::number(Ratio(mixed.faces[0])) + "%", "this",
                                   QString::number(mixed.faces[0].packedSize - 8), CrcOf(mixed.faces[0])}));
    EXPECT_EQ(Row(1)[0], "mixed_1");
    EXPECT_EQ(Row(1)[1], "No");
    // 4*4*4 is 64 raw bytes, and the payload is 64 as well, hence 0%.
    EXPECT_EQ(Row(2), QStringList({"mixed_2", "Yes", "4*4*4", "0%", "this", "64", CrcOf(mixed.faces[2])}));
    EXPECT_EQ(Row(2)[6], Row(2)[6].toUpper());
    // One face: no suffix. Stored larger than raw: negative ratio.
    SelectNode(Node({"stone", "big"}));
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(Row(0).mid(0, 6), QStringList({"big", "No", "4*4*1", "-125%", "this", "36"}));
    EXPECT_TRUE(form->treePopup == form->PopupMenu1);
    SelectNode(Node({"wood"}));
    // The popup menu follows the selected node: PopupMenu1 for a texture, PopupMenu2 for a folder.
    EXPECT_TRUE(form->treePopup == form->PopupMenu2);
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
}

TEST_F(ViewsTest, RefreshKeepsNodesAndExpansionAndDeselectsRows) {
    QTreeWidgetItem* stone = Node({"stone"});
    stone->setExpanded(true);
    QTreeWidgetItem* mixed = Node({"stone", "mixed"});
    form->RefreshTree();
    // Pointers are compared, not texts: a rebuilt tree would show the same names but lose the
    // expansion and leave held items dangling.
    EXPECT_EQ(Node({"stone"}), stone);
    EXPECT_EQ(Node({"stone", "mixed"}), mixed);
    EXPECT_TRUE(stone->isExpanded());
    SelectNode(stone);
    SelectRows({0, 2});
    form->RefreshList();
    EXPECT_TRUE(form->ListView1->selectedItems().isEmpty());
}

TEST_F(ViewsTest, SelectionFromTheListActsOnTheListedFolder) {
    SelectNode(Node({"stone"}));
    SelectRows({1});
    TSelection s = form->GetSelection();
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.kind, TSelectionKind::Texture);
    // The path names the folder that holds the texture, not the texture itself.
    EXPECT_EQ(s.path, "root\\stone");
    EXPECT_EQ(s.folder, Doc().rootFolder.find("stone"));
    ASSERT_NE(s.texture, nullptr);
    EXPECT_EQ(s.texture->name, "mixed");
    EXPECT_EQ(s.index, 1u);
    // The same texture chosen in the tree resolves to the same folder and texture.
    SelectNode(Node({"stone", "mixed"}));
    TSelection t = form->GetSelection();
    EXPECT_EQ(t.folder, s.folder);
    EXPECT_EQ(t.texture, s.texture);
    EXPECT_EQ(t.path, "root\\stone");
    // Faces from the list.
    SelectRows({2});
    // The tree still stands on "mixed", so row 2 is now its third face and the kind changes from
    // Texture to Face.
    s = form->GetSelection();
    EXPECT_EQ(s.kind, TSelectionKind::Face);
    EXPECT_EQ(s.index, 2u);
    EXPECT_EQ(s.texture, t.texture);
    // Folder nodes and the root node.
    SelectNode(Node({"wood"}));
    s = form->GetSelection();
    EXPECT_EQ(s.kind, TSelectionKind::Folder);
    EXPECT_EQ(s.subfolder, Doc().rootFolder.find("wood"));
    // For a folder node, subfolder is the node's own folder and folder is its parent. The root has
    // no parent, so below it reports itself as folder and a null subfolder.
    EXPECT_EQ(s.folder, &Doc().rootFolder);
    SelectNode(form->rootNode());
    s = form->GetSelection();
    EXPECT_EQ(s.kind, TSelectionKind::Folder);
    EXPECT_EQ(s.subfolder, nullptr);
    EXPECT_EQ(s.folder, &Doc().rootFolder);
    EXPECT_EQ(s.path, "root");
}

TEST_F(ViewsTest, NamesAreShownAsLatin1) {
    // The single byte E9 is é in Latin-1 but is not valid UTF-8 on its own, so decoding the name
    // as UTF-8 would garble it.
    CTexture* t = Doc().rootFolder.textures.findOrCreate(std::string("caf\xE9", 4));
    (void)t;
    form->RefreshTree();
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"stone", "wood", QString::fromUtf8("café"), "top"}));
    SelectNode(Node({QString::fromUtf8("café")}));
    ASSERT_TRUE(form->GetSelection().texture);
    // The way back from the node must reach the texture by its original four bytes.
    EXPECT_EQ(form->GetSelection().texture->name, std::string("caf\xE9", 4));
}

TEST_F(ViewsTest, ClosingTheArchiveEmptiesTree) {
    // Only the flag is cleared and the folders stay filled, so the empty tree and list must come
    // from the flag.
    Doc().archiveOpen = false;
    form->RefreshTree();
    EXPECT_EQ(form->rootNode()->childCount(), 0);
    form->RefreshList();
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
}
