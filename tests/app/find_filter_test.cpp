// Find by name: what the tree and the list show while the filter box holds text, Latin-1 names
// and case, commands on what is shown, and Escape giving the tree back as it was.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "editor_fixture.h"

using namespace editortest;

namespace {

class FindFilterTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // root: stone (Brick, caf\xE9, slate), stone\old (brickold), wood (CAF\xC9, oak), top
        CTexFolder root;
        CTexFolder* stone = root.findOrCreate("stone");
        CTexFolder* old = stone->findOrCreate("old");
        CTexFolder* wood = root.findOrCreate("wood");
        for (auto [folder, name] : {std::pair{stone, "Brick"}, {stone, "caf\xE9"}, {stone, "slate"},
                                    {old, "brickold"}, {wood, "CAF\xC9"}, {wood, "oak"}, {&root, "top"}})
            AddFace(*folder->textures.findOrCreate(name), 4, 4, 3, false, CompressionMode::None);
        path = dir.file("find.plq");
        WriteArchive(path, root);
        ResetEditorState();
        Start();
        Open(path);
    }
    // Every node the tree shows, as paths.
    QStringList Shown(QTreeWidgetItem* node = nullptr, const QString& prefix = {}) const {
        if (!node) node = form->rootNode();
        QStringList list;
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            if (child->isHidden()) continue;
            const QString p = prefix.isEmpty() ? child->text(0) : prefix + "/" + child->text(0);
            list << p;
            list << Shown(child, p);
        }
        return list;
    }
    QStringList ShownRows() const {
        QStringList rows;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i)
            if (!form->ListView1->topLevelItem(i)->isHidden()) rows << form->ListView1->topLevelItem(i)->text(0);
        return rows;
    }
    std::string path;
};

}  // namespace

TEST_F(FindFilterTest, ShowsMatchingTexturesAndTheFoldersLeadingToThem) {
    struct Case {
        QString typed;
        QStringList shown;
    };
    const QString e = QString::fromLatin1("\xE9"), E = QString::fromLatin1("\xC9");
    const Case cases[] = {
        {"brick", {"stone", "stone/old", "stone/old/brickold", "stone/Brick"}},
        {"BRICKO", {"stone", "stone/old", "stone/old/brickold"}},
        {E, {"stone", "stone/caf" + e, "wood", "wood/CAF" + E}},  // É finds é and É
        {"caf" + e, {"stone", "stone/caf" + e, "wood", "wood/CAF" + E}},
        {"o", {"stone", "stone/old", "stone/old/brickold", "wood", "wood/oak", "top"}},
        {"old", {"stone", "stone/old", "stone/old/brickold"}},  // folder names alone find nothing
        {"zzz", {}},
        {QString::fromUtf8("\xE2\x82\xAC"), {}},  // a character no name can hold
    };
    for (const Case& c : cases) {
        form->FilterBox->setText(c.typed);
        EXPECT_EQ(Shown(), c.shown) << c.typed.toStdString();
        // The folders that lead to a match are open.
        for (const QString& p : c.shown) {
            QTreeWidgetItem* node = Node(p.split('/'));
            if (node->childCount()) {
                EXPECT_TRUE(node->isExpanded()) << p.toStdString();
            }
        }
    }
}

TEST_F(FindFilterTest, TheListShowsOnlyMatchesAndCommandsTakeOnlyThose) {
    SelectNode(Node({"stone"}));
    form->FilterBox->setText("c");
    EXPECT_EQ(ShownRows(), QStringList({"Brick", QString::fromLatin1("caf\xE9")}));
    // Select all and Del: the hidden "slate" stays.
    form->ListView1MouseDown();
    form->ListView1->selectAll();
    form->ListView1Click();
    EXPECT_TRUE(form->ListView1KeyDown(Qt::Key_Delete));
    form->ClearFilter();
    SelectNode(Node({"stone"}));
    EXPECT_EQ(ShownRows(), QStringList({"slate"}));
    // A refresh after a command keeps filtering.
    form->FilterBox->setText("oak");
    SelectNode(Node({"wood"}));
    EXPECT_EQ(ShownRows(), QStringList({"oak"}));
    form->RefreshList();
    EXPECT_EQ(ShownRows(), QStringList({"oak"}));
}

// The list filters as the tree does, ignoring case: a texture the tree shows for the text is a
// row of its folder's list too.
TEST_F(FindFilterTest, TheListFindsInEitherCaseAsTheTreeDoes) {
    struct Case {
        QStringList folder;
        QString typed;
        QStringList rows;
    };
    const QString e = QString::fromLatin1("\xE9"), E = QString::fromLatin1("\xC9");
    const Case cases[] = {
        {{"stone"}, "BRICK", {"Brick"}},
        {{"stone"}, "brick", {"Brick"}},
        {{"stone"}, "bRiCk", {"Brick"}},
        {{"stone"}, "SLATE", {"slate"}},
        {{"stone"}, "CAF" + E, {"caf" + e}},
        {{"stone"}, "C", {"Brick", "caf" + e}},
        {{"stone", "old"}, "BRICKOLD", {"brickold"}},
        {{"wood"}, "caf" + e, {"CAF" + E}},
        {{"wood"}, "OAK", {"oak"}},
        {{"wood"}, "BRICK", {}},
    };
    for (const Case& c : cases) {
        form->ClearFilter();
        SelectNode(Node(c.folder));
        form->FilterBox->setText(c.typed);
        EXPECT_EQ(ShownRows(), c.rows) << c.typed.toStdString();
        // Each row shown is a texture the tree shows under the same folder.
        for (const QString& row : c.rows) {
            QTreeWidgetItem* node = Node(c.folder + QStringList{row});
            ASSERT_NE(node, nullptr) << row.toStdString();
            EXPECT_FALSE(node->isHidden()) << row.toStdString();
        }
    }
}

TEST_F(FindFilterTest, EscapeClearsAndGivesBackTheFoldersAsTheyWere) {
    ASSERT_TRUE(ShowActive());
    SelectNode(Node({"wood", "oak"}));
    // Before: only stone is open.
    Node({"stone"})->setExpanded(true);
    Node({"stone", "old"})->setExpanded(false);
    Node({"wood"})->setExpanded(false);
    form->FilterBox->setFocus();
    QTest::keyClicks(form->FilterBox, "brickold");
    EXPECT_TRUE(Node({"stone", "old"})->isExpanded());
    // The selected texture is hidden: its nearest shown folder... here the root is listed.
    EXPECT_EQ(form->TreeView1->currentItem(), form->rootNode());
    QTest::keyClick(form->FilterBox, Qt::Key_Escape);
    EXPECT_TRUE(form->FilterBox->text().isEmpty());
    EXPECT_EQ(Shown().size(), 10);
    EXPECT_TRUE(Node({"stone"})->isExpanded());
    EXPECT_FALSE(Node({"stone", "old"})->isExpanded());
    EXPECT_FALSE(Node({"wood"})->isExpanded());
    // The keyboard is back with the tree: the arrows walk it again.
    EXPECT_TRUE(form->TreeView1->hasFocus());
}

TEST_F(FindFilterTest, CtrlFPutsTheCursorInTheBox) {
    ASSERT_TRUE(ShowActive());
    form->TreeView1->setFocus();
    QTest::keyClick(form->TreeView1, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(form->FilterBox->hasFocus());
}

// For a person to look at: build/screenshots/find_and_status.png, the filter in use with the
// status bar telling about the selected texture.
TEST_F(FindFilterTest, FilterAndStatusBarScreenshot) {
    form->resize(760, 420);
    ASSERT_TRUE(ShowActive());
    form->Thumbnails1->setChecked(true);
    form->Thumbnails1Click();
    form->FilterBox->setText("caf");
    SelectNode(Node({"stone"}));
    SelectRows({1});  // the shown row: Brick, above it, is hidden
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(form->SelectionStatus->text().startsWith(QString::fromLatin1("caf\xE9: 1 face, 4 x 4, 3 channels")))
        << form->SelectionStatus->text().toStdString();
    const QImage shot = form->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/find_and_status.png"));
    form->Thumbnails1->setChecked(false);
    form->Thumbnails1Click();
}
