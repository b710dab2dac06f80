// Renames, deletions, new folders and empty textures, the compression setting and Recompress.
#include <QAction>
#include <QStatusBar>

#include "editor_fixture.h"

using namespace editortest;

namespace {

// Changes the small archive through the editor's handlers and checks that the document, the tree,
// the list and the status bar agree afterwards. Most tests select a node or rows, call a handler
// and then look the result up by name in the document and by path in the tree.
// Doc().archiveModified tells a real change from a refusal, so tests with several steps clear it
// in between. viewState.editingLabel is shared by renaming, new folders and the Del key, which
// must leave the data alone while a label is open.
class EditTest : public SmallArchiveTest {
protected:
    // Looked up on each call, so it also holds after a test has opened the archive again.
    CTexFolder& stone() { return *Doc().rootFolder.find("stone"); }
    // Renames the selected tree node as an in-place edit would; returns the label afterwards.
    QString RenameInTree(const QStringList& node, const QString& typed) {
        SelectNode(Node(node));
        EXPECT_TRUE(form->TreeView1Editing());
        EXPECT_TRUE(viewState.editingLabel);
        QString text = typed;
        // The text goes in as typed and comes back as the label to show: the old name after a
        // refusal, the shortened one after a cut.
        form->TreeView1Edited(text);
        EXPECT_FALSE(viewState.editingLabel);
        return text;
    }
};

}  // namespace

TEST_F(EditTest, TreeRenamesFollowTheirRules) {
    struct SCase {
        QStringList node;
        QString typed;
        QString label;  // what the node shows afterwards
        bool modified;
        QString said;   // the status bar's message: every refusal and every cut says why
    };
    // The rows run in order on one document and build on each other: once big is abcdefgh it is
    // not used again, and the texture top becomes wood while the folder wood still has that name.
    const std::vector<SCase> cases = {
        {{"stone", "big"}, "ab", "big", false,
         "Names typed in the tree have at least 3 characters: the name stays big"},
        {{"stone", "big"}, "big", "big", false, ""},             // unchanged: finds itself
        {{"stone", "big"}, "mixed", "big", false, "mixed is already taken"},
        {{"stone", "big"}, "abcdefghijkl", "abcdefgh", true, "Names are at most 8 characters: cut to abcdefgh"},
        {{"stone", "mixed"}, "mi\\x\\ed2", "mixed2", true, ""},  // backslashes dropped
        {{"top"}, "wood", "wood", true, ""},                     // a folder may share the name
        {{"wood"}, "stone", "wood", false, "stone is already taken"},
        {{"wood"}, "timber", "timber", true, ""},
    };
    for (const SCase& c : cases) {
        // Flag and message are cleared for each row, or a row that changes nothing would be judged
        // by the one before.
        Doc().archiveModified = false;
        form->StatusBar1->clearMessage();
        EXPECT_EQ(RenameInTree(c.node, c.typed), c.label) << c.typed.toStdString();
        EXPECT_EQ(Doc().archiveModified, c.modified) << c.typed.toStdString();
        EXPECT_EQ(form->StatusBar1->currentMessage(), c.said) << c.typed.toStdString();
    }
    ASSERT_NE(stone().textures.find("abcdefgh"), nullptr);
    ASSERT_NE(stone().textures.find("mixed2"), nullptr);
    // Three faces show that this is the old texture under a new name and not an empty new one.
    EXPECT_EQ(stone().textures.find("mixed2")->faceCount, 3);
    EXPECT_NE(Doc().rootFolder.textures.find("wood"), nullptr);
    EXPECT_NE(Doc().rootFolder.find("timber"), nullptr);
    EXPECT_EQ(Doc().rootFolder.find("wood"), nullptr);
    // A new name can mean a new place, so a rename has to keep the folder in name order.
    EXPECT_TRUE(stone().textures.isSorted());
}

TEST_F(EditTest, RootLabelCannotBeEditedNorDeleted) {
    SelectNode(form->rootNode());
    EXPECT_FALSE(form->TreeView1Editing());
    EXPECT_FALSE(viewState.editingLabel);
    // Deleting with the root selected must do nothing, with no change to the flag or the tree.
    form->DeleteTexture1Click();
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"stone", "wood", "top"}));
}

TEST_F(EditTest, ListRenamesHaveNoMinimumLength) {
    SelectNode(Node({"stone"}));
    // Rows are big, mixed, none, so this renames mixed. As ab it sorts to the front, which is why
    // the next rename addresses row 0.
    SelectRows({1});
    ASSERT_TRUE(form->ListView1Editing());
    QString text = "ab";
    form->ListView1Edited(1, text);
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_NE(stone().textures.find("ab"), nullptr);
    // Rows follow the folder's order again, and the tree shows the new name.
    EXPECT_EQ(Row(0)[0], "ab");
    EXPECT_EQ(Row(1)[0], "big");
    EXPECT_EQ(ChildTexts(Node({"stone"})), QStringList({"ab", "big", "none"}));
    // A taken name shows the old name again.
    Doc().archiveModified = false;
    text = "none";
    form->ListView1Edited(0, text);
    EXPECT_EQ(text, "ab");
    EXPECT_FALSE(Doc().archiveModified);
    // Face rows cannot be edited.
    SelectNode(Node({"stone", "big"}));
    EXPECT_FALSE(form->ListView1Editing());
}

TEST_F(EditTest, MenuDeletesOneRowAndDelDeletesEverySelectedRow) {
    SelectNode(Node({"stone"}));
    SelectRows({0, 1, 2});
    form->DeleteTexture1Click();
    // Of the three selected rows the menu command took only the first, big.
    EXPECT_EQ(ChildTexts(Node({"stone"})), QStringList({"mixed", "none"}));
    EXPECT_TRUE(Doc().archiveModified);

    // The deletion above was never saved, so opening the file again brings the three textures
    // back.
    ResetEditorState();
    Start();
    Open(path);
    SelectNode(Node({"stone"}));
    SelectRows({0, 1, 2});
    EXPECT_TRUE(form->ListView1KeyDown(Qt::Key_Delete));
    EXPECT_EQ(stone().textures.count(), 0u);
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(Node({"stone"})->childCount(), 0);
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(EditTest, DelDeletesSelectedFacesCountingTheOnesGone) {
    SelectNode(Node({"stone", "mixed"}));
    const CTexture& mixed = *stone().textures.find("mixed");
    // The checksum serves to recognise the last face, whose index changes when the others go.
    const uint32_t lastCrc = SFaceHeader::read(mixed.faces[2].packed).crc;
    SelectRows({0, 1});
    // Each deletion moves the later faces down by one. After face 0 is gone, the old face 1 is at
    // 0; deleting index 1 as it stands would take the old face 2 instead.
    ASSERT_TRUE(form->ListView1KeyDown(Qt::Key_Delete));
    ASSERT_EQ(mixed.faceCount, 1);
    EXPECT_EQ(SFaceHeader::read(mixed.faces[0].packed).crc, lastCrc);
    // The value stored in the node follows the face count: 3 stands for a single face, -1 for
    // none.
    EXPECT_EQ(Node({"stone", "mixed"})->data(0, 0x0100).toInt(), 3);
    // While a label is edited, Del deletes nothing.
    SelectRows({0});
    // Set by hand, as if a label were open; the mouse press below ends that state.
    viewState.editingLabel = true;
    form->ListView1KeyDown(Qt::Key_Delete);
    EXPECT_EQ(mixed.faceCount, 1);
    form->ListView1MouseDown();
    EXPECT_FALSE(viewState.editingLabel);
}

TEST_F(EditTest, DeletingAFolderNodeTakesEverythingBelowIt) {
    SelectNode(Node({"stone"}));
    EXPECT_TRUE(form->TreeView1KeyDown(Qt::Key_Delete));
    EXPECT_EQ(Doc().rootFolder.find("stone"), nullptr);
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"wood", "top"}));
    // The list's rows went with the folder, so the selection counts as the tree's again.
    EXPECT_TRUE(viewState.listSelection.fromTree);
}

TEST_F(EditTest, FoldersAreNumberedFromFolder00) {
    CTexFolder& wood = *Doc().rootFolder.find("wood");
    // Takes folder00 to folder09 directly in the document, behind the window's back; hence the
    // RefreshTree before a node is selected.
    for (int i = 0; i < 10; ++i) wood.findOrCreate("folder0" + std::to_string(i));
    form->RefreshTree();
    SelectNode(Node({"wood"}));
    form->CreateFolder1Click();
    // After 09 the number simply goes on to 10.
    EXPECT_NE(wood.find("folder10"), nullptr);
    EXPECT_TRUE(Doc().archiveModified);
    // On the root node the folder goes into the root folder.
    SelectNode(form->rootNode());
    form->CreateFolder1Click();
    // Numbers are counted in each folder by itself: the ones taken in wood do not matter to the
    // root.
    EXPECT_NE(Doc().rootFolder.find("folder00"), nullptr);
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"folder00", "stone", "wood", "top"}));
    // The new folder is selected with its made-up name open for typing.
    EXPECT_EQ(form->TreeView1->currentItem(), Node({"folder00"}));
    EXPECT_TRUE(viewState.editingLabel);
    // The flag alone would not prove that there is a field to type in; the widget on the current
    // item does.
    EXPECT_NE(form->TreeView1->indexWidget(form->TreeView1->currentIndex()), nullptr);
    // Not on a texture.
    Doc().archiveModified = false;
    SelectNode(Node({"top"}));
    form->CreateFolder1Click();
    EXPECT_FALSE(Doc().archiveModified);
}

TEST_F(EditTest, NameInUseIsAskedUntilAFreeNameIsGiven) {
    SelectNode(Node({"stone", "big"}));  // the texture's folder receives it
    form->AddemptyTexture1Click();
    // The first one gets the name empty without a question, because it is free.
    EXPECT_TRUE(ui.prompts.isEmpty());
    ASSERT_NE(stone().textures.find("empty"), nullptr);
    EXPECT_EQ(stone().textures.find("empty")->faceCount, 0);

    // Cancelling and giving the taken name again both lead to another question. The third answer
    // loses its backslash, giving newone_and_more, and is cut to 8 characters: newone_a.
    ui.promptAnswers = {std::nullopt, QString("empty"), QString("new\\one_and_more")};
    form->AddemptyTexture1Click();
    EXPECT_EQ(ui.prompts, QStringList({"empty", "empty", "empty"}));
    EXPECT_NE(stone().textures.find("newone_a"), nullptr);
    EXPECT_EQ(Row(0)[0], "big");  // the list still shows the selected texture's faces
    EXPECT_NE(Node({"stone", "newone_a"}), nullptr);
    EXPECT_EQ(Node({"stone", "newone_a"})->data(0, 0x0100).toInt(), -1);
}

TEST_F(EditTest, CompressionItemsAreOneRadioGroup) {
    const std::vector<std::pair<QAction*, CompressionMode>> items = {{form->Auto1, CompressionMode::Auto},
                                                                     {form->None1, CompressionMode::None},
                                                                     {form->Sector1, CompressionMode::Sector},
                                                                     {form->BZ21, CompressionMode::BZ2}};
    for (const auto& [item, mode] : items) {
        item->trigger();
        EXPECT_EQ(Doc().compressionMode, mode);
        // Exactly the item just triggered is checked, so the one before must have been cleared.
        for (const auto& [other, m] : items) EXPECT_EQ(other->isChecked(), other == item);
    }
    // The mode is a setting for later packing; choosing it does not change the archive.
    EXPECT_FALSE(Doc().archiveModified);
}

TEST_F(EditTest, RecompressChangesMethodsAndNotPixels) {
    CTexture& mixed = *stone().textures.find("mixed");
    // Pixels copied before anything is packed again, to show that only the packed form changes.
    std::vector<std::vector<uint8_t>> before;
    for (uint32_t f = 0; f < mixed.faceCount; ++f)
        before.emplace_back(mixed.faces[f].image->data, mixed.faces[f].image->data + mixed.faces[f].image->byteSize());
    // A folder selection does nothing, and says what would.
    SelectNode(Node({"stone"}));
    form->RecompressSelected1Click();
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_EQ(form->StatusBar1->currentMessage(),
              "Recompress works on a texture or a face: select one in the tree or the list");
    // Nor does a texture without faces.
    SelectNode(Node({"stone", "none"}));
    form->RecompressSelected1Click();
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "none has no faces to recompress");

    form->Sector1Click();
    SelectNode(Node({"stone", "mixed"}));
    form->RecompressSelected1Click();
    EXPECT_TRUE(Doc().archiveModified);
    for (uint32_t f = 0; f < mixed.faceCount; ++f) {
        const SFaceHeader h = SFaceHeader::read(mixed.faces[f].packed);
        // Asks only that BZ2 was not used, which is what the next step needs to tell the
        // recompressed face from the others.
        EXPECT_NE(h.method(), MethodBz2) << f;
        // The packed record is new, so its checksum has to fit the new bytes.
        EXPECT_TRUE(RecordCrcMatches(mixed.faces[f].packed, mixed.faces[f].packedSize));
        EXPECT_EQ(std::vector<uint8_t>(mixed.faces[f].image->data,
                                       mixed.faces[f].image->data + mixed.faces[f].image->byteSize()),
                  before[f]);
    }
    // One face from the list: only that face.
    form->BZ21Click();
    // mixed is still selected in the tree, so row 2 of the list is its last face.
    SelectRows({2});
    form->Recompress1Click();
    EXPECT_EQ(SFaceHeader::read(mixed.faces[2].packed).method(), MethodBz2);
    // Face 0 was not selected and keeps its method, though the mode is now BZ2.
    EXPECT_NE(SFaceHeader::read(mixed.faces[0].packed).method(), MethodBz2);
}
