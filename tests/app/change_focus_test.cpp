// What the views show after a change: the selection lands on what the command made or restored,
// and the keyboard stays with the view that had it.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTimer>

#include "app/text_codec.h"
#include "app/views.h"
#include "editor_fixture.h"

using namespace editortest;

namespace {

// Drives the editor through real key presses and menu actions on the small archive, then checks
// which item is current, which view has the focus and what the document holds. Most tests show the
// window first, since focus and shortcuts depend on it. Nodes are looked up again by path after a
// change, so the checks don't rely on tree items outliving it. The last test reads only the menus
// and their letters.
class ChangeFocusTest : public SmallArchiveTest {
protected:
    QTreeWidgetItem* Current() const { return form->TreeView1->currentItem(); }
};

TEST_F(ChangeFocusTest, UndoAndRedoSelectWhatTheyRestoreAndTheTreeKeepsTheKeyboard) {
    ASSERT_TRUE(ShowActive());
    struct SCase {
        QStringList node;
        QStringList afterDelete;  // the folder that held it
    };
    // An empty path stands for the root, which holds "wood" and "top" directly.
    for (const SCase& c : {SCase{{"stone", "mixed"}, {"stone"}}, SCase{{"wood"}, {}}, SCase{{"top"}, {}}}) {
        SelectNode(Node(c.node));
        form->TreeView1->setFocus();
        form->DeleteTexture1Click();
        EXPECT_EQ(Current(), Node(c.afterDelete)) << c.node.join("/").toStdString();
        QTest::keyClick(form->TreeView1, Qt::Key_Z, Qt::ControlModifier);
        // Without this check a missing node and an absent current item would both be null and
        // compare equal below.
        ASSERT_NE(Node(c.node), nullptr);
        EXPECT_EQ(Current(), Node(c.node)) << c.node.join("/").toStdString();
        EXPECT_TRUE(form->TreeView1->hasFocus()) << c.node.join("/").toStdString();
        QTest::keyClick(form->TreeView1, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Current(), Node(c.afterDelete)) << c.node.join("/").toStdString();
        EXPECT_TRUE(form->TreeView1->hasFocus());
        // The redo left the node deleted; this undo brings it back, so the next case starts from
        // the whole archive.
        form->Undo1->trigger();
    }
    // The keys work at once: Del on the restored texture deletes it again.
    SelectNode(Node({"top"}));
    form->TreeView1->setFocus();
    form->DeleteTexture1Click();
    form->Undo1->trigger();
    QTest::keyClick(form->TreeView1, Qt::Key_Delete);
    EXPECT_EQ(Node({"top"}), nullptr);
}

TEST_F(ChangeFocusTest, TheListKeepsTheKeyboardAfterAnUndo) {
    ASSERT_TRUE(ShowActive());
    SelectNode(Node({"stone", "mixed"}));
    SelectRows({1});
    form->ListView1->setFocus();
    QTest::keyClick(form->ListView1, Qt::Key_Delete);
    ASSERT_EQ(Doc().rootFolder.find("stone")->textures.find("mixed")->faceCount, 2u);
    QTest::keyClick(form->ListView1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Doc().rootFolder.find("stone")->textures.find("mixed")->faceCount, 3u);
    EXPECT_TRUE(form->ListView1->hasFocus());
    // The restored face's row is the current one.
    ASSERT_NE(form->ListView1->currentItem(), nullptr);
    // Compared by the text of the first column: row 1 was deleted, so row 1 must be current again.
    EXPECT_EQ(form->ListView1->currentItem()->text(0), Row(1)[0]);
}

TEST_F(ChangeFocusTest, ShiftF10OpensTheContextMenuAsTheMenuKeyDoes) {
    ASSERT_TRUE(ShowActive());
    for (CViewWidget* view : {form->TreeView1, form->ListView1}) {
        SelectNode(Node({"stone"}));
        SelectRows({0});
        view->setFocus();
        QMenu* opened = nullptr;
        // Queued before the key press: if the menu runs its own event loop, keyClick returns only
        // once something closes it.
        QTimer::singleShot(0, [&] {
            opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (opened) opened->close();
        });
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        // Lets the timer fire if the key press did not, while the variable it writes to still
        // exists.
        QApplication::processEvents();
        EXPECT_NE(opened, nullptr) << view->objectName().toStdString();
    }
}

TEST_F(ChangeFocusTest, CreateFolderIsInTheArchiveMenuWithItsKey) {
    ASSERT_TRUE(ShowActive());
    EXPECT_TRUE(form->Archive1->actions().contains(form->CreateFolder2));
    EXPECT_EQ(form->CreateFolder2->shortcut(), QKeySequence("Ctrl+Shift+N"));
    // A texture is selected, not a folder, so the new folder has to go beside it, into "stone".
    SelectNode(Node({"stone", "big"}));
    form->TreeView1->setFocus();
    const uint32_t before = Doc().rootFolder.find("stone")->count();
    QTest::keyClick(form->TreeView1, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // In the folder of the selected texture, and selected for a rename.
    ASSERT_EQ(Doc().rootFolder.find("stone")->count(), before + 1);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->parent(), Node({"stone"}));
    EXPECT_NE(Doc().rootFolder.find("stone")->find(NameBytes(Current()->text(0))), nullptr);
}

TEST_F(ChangeFocusTest, EveryItemOfEverySubmenuAndContextMenuHasItsOwnLetter) {
    std::vector<QMenu*> menus = {form->PopupMenu1, form->PopupMenu2};
    for (QAction* a : form->menuBar()->actions())
        if (a->menu()) menus.push_back(a->menu());
    // Submenus are appended during the walk, so the loop goes by index; iterators would not
    // survive the growth.
    for (size_t i = 0; i < menus.size(); ++i) {
        QSet<QChar> letters;
        for (QAction* a : menus[i]->actions()) {
            if (a->isSeparator() || menus[i] == form->Recent1) continue;
            if (a->menu()) menus.push_back(a->menu());
            // A doubled ampersand is a literal one, not a mnemonic: "Cut && &Paste" becomes "Cut
            // &Paste", the mark is at 5 and the letter is "p".
            const QString text = QString(a->text()).replace("&&", "");
            const qsizetype mark = text.indexOf('&');
            EXPECT_TRUE(mark >= 0 && mark + 1 < text.size()) << Shown(a).toStdString();
            // EXPECT_TRUE does not stop the test, so this keeps the index below in range.
            if (mark < 0 || mark + 1 >= text.size()) continue;
            const QChar letter = text[mark + 1].toLower();
            EXPECT_FALSE(letters.contains(letter)) << Shown(a).toStdString() << " in " << Shown(menus[i]->menuAction()).toStdString();
            letters.insert(letter);
        }
    }
}

}  // namespace
