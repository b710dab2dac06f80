// The keyboard: the commands' shortcuts typed into the window, the menus' key letters, and
// Return, F2, Del and the arrows in the tree and the list.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <tuple>

#include "app/texture_viewer.h"
#include "document/history.h"
#include "editor_fixture.h"

using namespace editortest;

namespace {

class KeyboardTest : public SmallArchiveTest {
protected:
    void SetUp() override {
        SmallArchiveTest::SetUp();
        ASSERT_TRUE(ShowActive());
    }
};

}  // namespace

TEST_F(KeyboardTest, MenusShowTheShortcutsThatTheWindowTakes) {
    const std::pair<QAction*, QString> table[] = {
        {form->NewArchive, "Ctrl+N"},       {form->LoadArchive, "Ctrl+O"},  {form->ReloadArchive, "F5"},
        {form->SaveArchive, "Ctrl+S"},      {form->SaveArchiveAs, "Ctrl+Shift+S"},
        {form->Exit1, "Ctrl+Q"},            {form->Undo1, "Ctrl+Z"},        {form->Redo1, "Ctrl+Shift+Z"},
        {form->ViewTexture1, "Return"},     {form->DeleteTexture1, "Del"},
    };
    for (const auto& [action, keys] : table)
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), keys) << action->text().toStdString();
}

TEST_F(KeyboardTest, CommandsCarryQtsStandardKeysBesidesTheirOwn) {
    const std::tuple<QAction*, QKeySequence::StandardKey, QStringList> table[] = {
        {form->NewArchive, QKeySequence::New, {"Ctrl+N"}},
        {form->LoadArchive, QKeySequence::Open, {"Ctrl+O"}},
        {form->ReloadArchive, QKeySequence::Refresh, {"F5"}},
        {form->SaveArchive, QKeySequence::Save, {"Ctrl+S"}},
        {form->SaveArchiveAs, QKeySequence::SaveAs, {"Ctrl+Shift+S"}},
        {form->Exit1, QKeySequence::Quit, {"Ctrl+Q"}},
        {form->Undo1, QKeySequence::Undo, {"Ctrl+Z"}},
        {form->Redo1, QKeySequence::Redo, {"Ctrl+Shift+Z", "Ctrl+Y"}},
        {form->Find1, QKeySequence::Find, {"Ctrl+F"}},
        {form->CreateFolder2, QKeySequence::UnknownKey, {"Ctrl+Shift+N"}},
    };
    for (const auto& [action, standard, own] : table) {
        const QList<QKeySequence> keys = action->shortcuts();
        const std::string name = action->text().toStdString();
        for (const QKeySequence& key : QKeySequence::keyBindings(standard))
            EXPECT_TRUE(keys.contains(key)) << name << ": " << key.toString().toStdString();
        for (const QString& key : own) EXPECT_TRUE(keys.contains(QKeySequence(key))) << name << ": " << key.toStdString();
        // No key twice, and every key of the window in one command only.
        EXPECT_EQ(QSet<QKeySequence>(keys.begin(), keys.end()).size(), keys.size()) << name;
        for (const auto& [other, s, o] : table) {
            if (other == action) continue;
            for (const QKeySequence& key : keys) {
                EXPECT_FALSE(other->shortcuts().contains(key)) << name << ": " << key.toString().toStdString();
            }
        }
    }
}

TEST_F(KeyboardTest, FileCommandsAnswerTheirKeys) {
    // Ctrl+O and Ctrl+N open their dialogs (cancelled here); Ctrl+Shift+S too.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_O, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                         std::pair{Qt::Key_N, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                         std::pair{Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier}}) {
        ui.files.push_back(std::nullopt);
        const size_t before = ui.fileDialogs.size();
        QTest::keyClick(form.get(), key, modifiers);
        EXPECT_EQ(ui.fileDialogs.size(), before + 1) << key;
    }
    // Del in the tree, Ctrl+Z brings it back, Ctrl+S saves.
    SelectNode(Node({"top"}));
    form->TreeView1->setFocus();
    QTest::keyClick(form->TreeView1, Qt::Key_Delete);
    EXPECT_EQ(Node({"top"}), nullptr);
    EXPECT_TRUE(Doc().archiveModified);
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Node({"top"}), nullptr);
    QTest::keyClick(form.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Node({"top"}), nullptr);
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Doc().archiveModified);
    // F5 reopens the saved archive: "top" stays gone.
    QTest::keyClick(form.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"stone", "wood"}));
    // Ctrl+Q ends the program.
    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(form->programEnded);
}

TEST_F(KeyboardTest, AltAndALetterOpenTheMenu) {
    form->TreeView1->setFocus();
    QTest::keyClick(form.get(), Qt::Key_T, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(form->Texture1->isVisible());
    form->Texture1->close();
}

TEST_F(KeyboardTest, ArrowsReturnAndF2InTheTreeAndTheList) {
    Node({"stone"})->setExpanded(true);
    SelectNode(Node({"stone"}));
    form->TreeView1->setFocus();
    // Down walks to the next node and lists it, as a click would.
    QTest::keyClick(form->TreeView1, Qt::Key_Down);
    EXPECT_EQ(form->TreeView1->currentItem(), Node({"stone", "big"}));
    EXPECT_EQ(Row(0).value(0), "big");
    // Return shows the viewer with that texture.
    QTest::keyClick(form->TreeView1, Qt::Key_Return);
    EXPECT_TRUE(form->Form6->isVisible());
    EXPECT_TRUE(form->ViewTexture1->isChecked());
    // F2 starts a rename; Return while it is open takes the name, not the viewer.
    form->Form6->hide();
    QTest::keyClick(form->TreeView1, Qt::Key_F2);
    ASSERT_TRUE(viewState.editingLabel);
    auto* editor = form->TreeView1->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "large");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the edit ends once the line edit has had the key
    EXPECT_NE(Node({"stone", "large"}), nullptr);
    EXPECT_FALSE(form->Form6->isVisible());
    // In the list, the arrows move the viewer along the faces.
    form->Form6->show();
    SelectNode(Node({"stone", "mixed"}));
    form->ListView1->setFocus();
    form->ListView1->setCurrentItem(form->ListView1->topLevelItem(0));
    SelectRows({0});
    QTest::keyClick(form->ListView1, Qt::Key_Down);
    EXPECT_EQ(form->GetSelection().index, 1u);
    EXPECT_EQ(form->Form6->screen.shownFace, 1);
}
