// Renders the main window with a small archive loaded (tree expanded, a folder listed) into
// build/screenshots/main_window.png, and the import window, for a person to look at.
#include <QDir>
#include <QImage>
#include <QCheckBox>
#include <QListWidget>
#include <QPixmap>

#include "app/archive_import_window.h"
#include "document/archive_import.h"
#include "editor_fixture.h"

using namespace editortest;

TEST_F(EditorTest, MainWindowScreenshot) {
    const std::string path = dir.file("small.plq");
    WriteSmallArchive(path);
    ResetEditorState();
    TForm1& f = Start();
    f.show();
    Open(path);
    Node({"stone"})->setExpanded(true);
    SelectNode(Node({"stone"}));
    QApplication::processEvents();
    const QImage shot = f.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 700);
    // Something was drawn: the picture is not one flat colour.
    bool varied = false;
    for (int y = 0; y < shot.height() && !varied; y += 7)
        for (int x = 0; x < shot.width() && !varied; x += 7) varied = shot.pixel(x, y) != shot.pixel(0, 0);
    EXPECT_TRUE(varied);
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/main_window.png"));
}

// The import window reading the small archive, with "Import all Textures" off and the folder
// stone chosen, into build/screenshots/import_window.png.
TEST_F(EditorTest, ImportWindowScreenshot) {
    const std::string path = dir.file("small.plq");
    WriteSmallArchive(path);
    ResetEditorState();
    TForm1& f = Start();
    f.show();
    TForm7& w = *f.Form7;
    importState.importFileName = path;
    w.FormActivate();
    w.show();
    w.CheckBox1->click();
    QTreeWidgetItem* root = w.TreeView1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 2);
    w.TreeView1->setCurrentItem(root->child(0));
    ASSERT_EQ(w.CheckListBox1->count(), 4);  // the entry for all, then big, mixed, none
    w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    w.CheckListBox1->item(2)->setCheckState(Qt::Checked);
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(w.TreeView1->isEnabled());
    EXPECT_GE(w.TreeView1->height(), 100);
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/import_window.png"));
    w.hide();
}
