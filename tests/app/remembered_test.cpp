// What the editor remembers between runs: recent archives (order, at most eight, missing files
// greyed out, Clear), the window's geometry, splitter and columns, the file dialogs' folders.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <sys/stat.h>
#include <filesystem>

#include "app/settings.h"
#include "editor_fixture.h"

using namespace editortest;

namespace {

// Most tests here play two runs of the editor: change something, destroy the form with
// form.reset(), call Start() again and compare the new window with what was noted before.
// References from the first Start() are dead after the reset, so sizes and positions needed later
// are copied out first. The list rule and the dialog folders are also checked without a window,
// through WithRecent, RememberDialogFolder and DialogFolder. RecentItems turns the menu into text
// without separators and tags disabled entries, so one comparison covers both order and greying.
QStringList RecentItems(const QMenu* menu) {
    QStringList items;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text() + (a->isEnabled() ? "" : " (grey)");
    return items;
}

}  // namespace

TEST(RecentListTest, NewestFirstWithoutRepeatsAtMostEight) {
    QStringList list;
    // The second b moves to the front instead of being added: a, then b a, then c b a, then b c a.
    for (const char* p : {"a", "b", "c", "b"}) list = WithRecent(list, p);
    EXPECT_EQ(list, QStringList({"b", "c", "a"}));
    // Ten numbers go in front of three letters; the cap of eight pushes out the letters, then 0
    // and 1.
    for (int i = 0; i < 10; ++i) list = WithRecent(list, QString::number(i));
    EXPECT_EQ(list, QStringList({"9", "8", "7", "6", "5", "4", "3", "2"}));
}

TEST_F(EditorTest, RecentArchivesAreOfferedNewestFirstAndMissingOnesGreyed) {
    TForm1& f = Start();
    std::vector<std::string> paths;
    for (const char* name : {"a.plq", "b.plq", "c.plq"}) {
        paths.push_back(dir.file(name));
        CTexFolder root;
        AddFace(*root.textures.findOrCreate(name), 4, 4, 3, false, CompressionMode::None);
        WriteArchive(paths.back(), root);
    }
    ResetEditorState();
    // Opening a once more after c gives the order a, c, b, hence the indices 0, 2, 1 below.
    for (int i : {0, 1, 2, 0}) Open(paths[size_t(i)]);
    const auto q = [&](int i) { return QString::fromStdString(paths[size_t(i)]); };
    EXPECT_EQ(RecentItems(f.Recent1), QStringList({"&1 " + q(0), "&2 " + q(2), "&3 " + q(1), "&Clear"}));
    // A file that is gone stays in the list, greyed out.
    std::filesystem::remove(paths[2]);
    // The file was removed outside the editor, so the menu is filled again before its items are
    // read.
    f.FillRecentMenu();
    EXPECT_EQ(RecentItems(f.Recent1), QStringList({"&1 " + q(0), "&2 " + q(2) + " (grey)", "&3 " + q(1), "&Clear"}));
    // Choosing an item opens that archive.
    f.Recent1->actions()[2]->trigger();
    // Item 2 is b. The trigger only starts the load, so the document and the tree are read after
    // this wait.
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(Doc().archiveFileName, paths[1]);
    EXPECT_EQ(ChildTexts(f.rootNode()), QStringList({"b.plq"}));
    // The list outlives the window.
    form.reset();
    ResetEditorState();
    TForm1& again = Start();
    // Opening b moved it ahead of a and c; the deleted c keeps its place at the end.
    EXPECT_EQ(again.RecentArchives(), QStringList({q(1), q(0), q(2)}));
    again.RecentClear->trigger();
    EXPECT_EQ(RecentItems(again.Recent1), QStringList({"&Clear (grey)"}));
}

TEST_F(EditorTest, WindowSplitterAndColumnsComeBackAtTheNextStart) {
    TForm1& f = Start();
    f.show();
    f.resize(900, 640);
    f.Splitter1->setSizes({300, 597});
    f.ListView1->header()->resizeSection(0, 171);
    QApplication::processEvents();
    // The splitter may adjust the requested 300 and 597 to the room it has, so the sizes it really
    // took are the ones compared.
    const QList<int> sizes = f.Splitter1->sizes();
    f.close();
    form.reset();
    TForm1& again = Start();
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.size(), QSize(900, 640));
    EXPECT_EQ(again.Splitter1->sizes(), sizes);
    EXPECT_EQ(again.ListView1->header()->sectionSize(0), 171);
}

TEST_F(EditorTest, TheFirstStartFitsTheScreenAndTheNextComesBackWhereTheUserLeftIt) {
    TForm1& f = Start();
    f.show();
    QApplication::processEvents();
    const QRect area = f.screen()->availableGeometry();
    // Three quarters of the free area, but never under 751 x 570: 1920 x 1080 gives 1440 x 810,
    // while 800 x 600 would give 600 x 450 and is raised to 751 x 570.
    EXPECT_EQ(f.size(), QSize(area.width() * 3 / 4, area.height() * 3 / 4).expandedTo(QSize(751, 570)));
    EXPECT_TRUE(area.contains(f.geometry())) << f.x() << "," << f.y();
    f.move(area.topLeft() + QPoint(40, 30));
    // This is below the 751 x 570 floor of a first start, so getting it back shows that the floor
    // does not apply to a remembered size.
    f.resize(700, 500);
    QApplication::processEvents();
    // Read back because the window system may place the window elsewhere than asked.
    const QPoint left = f.pos();
    f.close();
    form.reset();
    TForm1& again = Start();
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.size(), QSize(700, 500));
    EXPECT_EQ(again.pos(), left);
}

TEST_F(EditorTest, SaveAsRemembersAFolderOnlyOnceASaveThereSucceeded) {
    Start();
    std::filesystem::create_directories(dir.path() / "good");
    std::filesystem::create_directories(dir.path() / "locked");
    ui.files.push_back(QString::fromStdString(dir.file("good/a.plq")));
    form->NewArchiveClick();
    // A new archive is not written yet: nothing to remember.
    EXPECT_EQ(DialogFolder("Save As"), "");
    AddFace(*Doc().rootFolder.textures.findOrCreate("t"), 4, 4, 3, false, CompressionMode::None);
    ui.files.push_back(QString::fromStdString(dir.file("good/b.plq")));
    form->SaveArchiveAsClick();
    ASSERT_TRUE(std::filesystem::exists(dir.file("good/b.plq")));
    const QString good = QString::fromStdString((dir.path() / "good").string());
    EXPECT_EQ(DialogFolder("Save As"), good);
    // A save that fails leaves the folder of the last good one.
    ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0555), 0);
    // The folder is now mode 0555: without write permission an ordinary user cannot create a file
    // in it, so this save has to fail.
    ui.files.push_back(QString::fromStdString(dir.file("locked/c.plq")));
    form->SaveArchiveAsClick();
    ::chmod(dir.file("locked").c_str(), 0755);
    // Write permission is restored before this check, as a failed ASSERT leaves the test at once.
    ASSERT_FALSE(std::filesystem::exists(dir.file("locked/c.plq")));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(DialogFolder("Save As"), good);
}

TEST_F(EditorTest, EachFileDialogStartsInTheFolderChosenInItLast) {
    std::filesystem::create_directories(dir.path() / "pictures");
    EXPECT_EQ(DialogFolder("Open"), "");
    RememberDialogFolder("Open", QString::fromStdString(dir.file("pictures/a.png")));
    // With true the path is itself the folder and is kept whole; without it, as for "Open" above,
    // the file name is cut off.
    RememberDialogFolder("Export", QString::fromStdString(dir.file("pictures")), true);
    EXPECT_EQ(DialogFolder("Open"), QString::fromStdString((dir.path() / "pictures").string()));
    EXPECT_EQ(DialogFolder("Export"), QString::fromStdString((dir.path() / "pictures").string()));
    EXPECT_EQ(DialogFolder("Save"), "");
    // A folder that is gone is not offered.
    std::filesystem::remove_all(dir.path() / "pictures");
    EXPECT_EQ(DialogFolder("Open"), "");
}
