// A day of ordinary work in the editor: the window's title, the list's columns and sorting, a
// double-click in the tree, what is listed after a load, names from file names both ways, the
// viewer on a small screen, the export's file type, Export All's report, the resize window's
// sides and renames that say why they did not take a name.
#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "app/resize_window.h"
#include "app/texture_viewer.h"
#include "editor_fixture.h"
#include "model/names.h"
#include "pictures/bmp_writer.h"

using namespace editortest;

namespace {

class EverydayTest : public SmallArchiveTest {
protected:
    QStringList Column(int c) const {
        QStringList texts;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) texts << form->ListView1->topLevelItem(i)->text(c);
        return texts;
    }
    std::string Picture(const std::string& name, uint32_t side) {
        std::unique_ptr<CImage> image(PatternImage(side, side, 3, 7));
        const std::string path = dir.file(name);
        EXPECT_TRUE(SaveBmp(*image, path));
        return path;
    }
};

}  // namespace

TEST_F(EverydayTest, TheTitleIsTheCaptionAlone) {
    EXPECT_EQ(form->windowTitle().toStdString(), "Pelmora (" + path + ")");
    // Qt adds its display name to every title that does not end with it.
    EXPECT_TRUE(form->windowTitle().endsWith(QGuiApplication::applicationDisplayName()));
}

TEST_F(EverydayTest, AfterALoadTheRootIsSelectedAndItsTexturesListed) {
    ASSERT_EQ(form->TreeView1->selectedItems().size(), 1);
    EXPECT_EQ(form->TreeView1->selectedItems()[0], form->rootNode());
    EXPECT_EQ(Column(0), QStringList({"top"}));
}

TEST_F(EverydayTest, AHeaderClickSortsByValueAndASecondClickReverses) {
    SelectNode(Node({"stone"}));
    ASSERT_EQ(Column(0), QStringList({"big", "mixed", "none"}));
    // Final Size: 0 (none), 36 (big), 404 (mixed) by value, not as text.
    form->ListHeaderClick(5);
    EXPECT_EQ(Column(0), QStringList({"none", "big", "mixed"}));
    form->ListHeaderClick(5);
    EXPECT_EQ(Column(0), QStringList({"mixed", "big", "none"}));
    // The sort stays through refreshes, and commands act on what the rows show.
    form->RefreshList();
    EXPECT_EQ(Column(0), QStringList({"mixed", "big", "none"}));
    SelectRows({1});
    EXPECT_EQ(form->GetSelection().texture, Doc().rootFolder.find("stone")->textures.find("big"));
    ASSERT_TRUE(form->ListView1KeyDown(Qt::Key_Delete));
    EXPECT_EQ(Doc().rootFolder.find("stone")->textures.find("big"), nullptr);
    EXPECT_EQ(Column(0), QStringList({"mixed", "none"}));
    // Names sort by their bytes.
    form->ListHeaderClick(0);
    EXPECT_EQ(Column(0), QStringList({"mixed", "none"}));
    form->ListHeaderClick(0);
    EXPECT_EQ(Column(0), QStringList({"none", "mixed"}));
}

TEST_F(EverydayTest, ADoubleClickInTheTreeOpensTheViewerAndRenamesNothing) {
    form->show();
    QTreeWidgetItem* top = Node({"top"});
    SelectNode(top);  // already selected: a slow second click would start a rename
    QApplication::processEvents();
    const QPoint at = form->TreeView1->visualItemRect(top).center();
    QWidget* port = form->TreeView1->viewport();
    auto send = [&](QEvent::Type type) {
        QMouseEvent e(type, at, port->mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(port, &e);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2 * QApplication::doubleClickInterval() + 100) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(form->Form6->isVisible());
    const QLineEdit* editor = form->TreeView1->findChild<QLineEdit*>();
    EXPECT_TRUE(!editor || !editor->isVisible());
    EXPECT_FALSE(viewState.editingLabel);
}

TEST_F(EverydayTest, FileNamesBecomeLatin1NamesAndNamesBecomeUtf8FileNames) {
    SelectNode(form->rootNode());
    const std::string cafe = Picture("caf\xC3\xA9.bmp", 64);         // café, in UTF-8
    const std::string snow = Picture("\xE2\x9B\x84snow.bmp", 64);     // a snowman: beyond Latin-1
    ui.files.push_back(QString::fromStdString(cafe + "\n" + snow));
    form->LoadFromBitmaps1Click();
    ASSERT_NE(Doc().rootFolder.textures.find("caf\xE9"), nullptr);
    ASSERT_NE(Doc().rootFolder.textures.find("_snow"), nullptr);
    EXPECT_NE(Node({QString::fromUtf8("caf\xC3\xA9")}), nullptr);

    const std::string work = dir.file("work");
    std::filesystem::create_directories(work);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work);
    form->ExportAlltoexported1Click();
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(work) / "exported" / "caf\xC3\xA9"));
    // Export All says how much it wrote, and where.
    ASSERT_FALSE(ui.messages.empty());
    // top, big, mixed's three faces, café and _snow.
    const std::string expected = "Export All wrote 7 files to " +
                                 (std::filesystem::path(work) / "exported").string();
    EXPECT_EQ(ui.messages.back().text.toStdString(), expected);
}

TEST(NamesFromFileNames, AreDecodedAsUtf8OrTakenAsLatin1) {
    struct SCase {
        const char* path;
        const char* name;
    };
    const SCase cases[] = {
        {"/x/caf\xC3\xA9.jpg", "caf\xE9"},               // valid UTF-8
        {"/x/b\xE9ton.bmp", "b\xE9ton"},                  // not UTF-8: already Latin-1
        {"/x/\xE2\x9B\x84man.png", "_man"},               // beyond Latin-1
        {"/x/stonewall_big.png", "stonewal"},
        {"/x/a\\b.png", "a_b"},                           // "\" never stands in a name
        {"/x/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.png", "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9"},
    };
    for (const SCase& c : cases) EXPECT_EQ(TextureNameFromPath(c.path), c.name) << c.path;
}

TEST_F(EverydayTest, TheViewerFitsASmallScreenAndHitsFacesWhereTheyAreShown) {
    CTexture& t = *Doc().rootFolder.find("stone")->textures.find("mixed");
    TForm6& viewer = *form->Form6;
    viewer.screenLimit = QSize(20, 20);
    viewer.show();
    viewer.ShowTexture(&t, CScreen::AllFaces);
    const QSize full = viewer.bitmap.size();
    ASSERT_GT(full.width(), 20);
    EXPECT_LE(viewer.width(), 20);
    EXPECT_LE(viewer.height(), 20);
    EXPECT_LT(viewer.zoom.factor(), 1.0);
    // A press on the second face as it is shown picks the second face.
    const VScreen& second = *viewer.screen.screens[1];
    const double scale = viewer.zoom.factor();
    const int x = int((second.x0 + second.x1) / 2 * scale), y = int((second.y0 + second.y1) / 2 * scale);
    viewer.TexView->mouseDown(x, y);
    EXPECT_EQ(viewer.pressedFace, 2);
    viewer.TexView->mouseUp(x, y);
    // With room enough it shows the picture 1:1.
    viewer.screenLimit = QSize(4000, 4000);
    viewer.InvalidateView();
    viewer.ShowTexture(&t, CScreen::AllFaces);
    EXPECT_EQ(viewer.zoom.factor(), 1.0);
    EXPECT_EQ(viewer.size(), full);
}

TEST_F(EverydayTest, TheExportsFileTypeDecidesTheFormat) {
    SelectNode(Node({"stone", "mixed"}));
    SelectRows({2});
    const std::string png = dir.file("face.out"), bmp = dir.file("face.other");
    ui.files.push_back(QString::fromStdString(png));
    ui.filterChoices.push_back(1);  // "PNG (*.png)"
    form->ExportSelectedtoBitmaps1Click();
    EXPECT_EQ(ui.fileDialogs.back().filter, "Bitmaps (*.bmp)|*.bmp|PNG (*.png)|*.png");
    EXPECT_EQ(QtNameFilters(ui.fileDialogs.back().filter), QStringList({"Bitmaps (*.bmp)", "PNG (*.png)"}));
    ui.files.push_back(QString::fromStdString(bmp));
    form->ExportSelectedtoBitmaps1Click();
    auto head = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(4, '\0');
        in.read(bytes.data(), 4);
        return bytes;
    };
    EXPECT_EQ(head(png), "\x89PNG");
    EXPECT_EQ(head(bmp).substr(0, 2), "BM");
}

TEST_F(EverydayTest, TheResizeWindowShowsSidesInPixelsAndCanBeCancelled) {
    SelectNode(Node({"stone", "mixed"}));
    SelectRows({0});
    TForm8& w = *form->Form8;
    ui.modalResults.push_back([&w](QDialog&) {
        w.FormActivate();
        EXPECT_EQ(w.WidthPixels->text(), "8 px");  // the face's own size, not brought to 64
        w.CSpinEdit1->setValue(9);
        EXPECT_EQ(w.WidthPixels->text(), "512 px");
        EXPECT_EQ(w.Button2->text(), "Cancel");
        w.Button2->click();
        return w.result();
    });
    const std::vector<uint8_t> before(Doc().rootFolder.find("stone")->textures.find("mixed")->faces[0].packed,
                                      Doc().rootFolder.find("stone")->textures.find("mixed")->faces[0].packed + 10);
    form->Resize1Click();
    EXPECT_EQ(Doc().rootFolder.find("stone")->textures.find("mixed")->faces[0].image->width, 8u);
    EXPECT_FALSE(Doc().archiveModified);
}

TEST_F(EverydayTest, RenamesThatAreCutOrRefusedSaySo) {
    SelectNode(Node({"stone", "mixed"}));
    QString text = "averyverylongname";
    form->TreeView1Edited(text);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Names are at most 8 characters: cut to averyver");
    SelectNode(Node({"stone", "averyver"}));
    text = "big";
    form->TreeView1Edited(text);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "big is already taken");
    EXPECT_EQ(text, "averyver");
    text = "a/b/c/d";  // "/" goes like "\"
    form->TreeView1Edited(text);
    EXPECT_EQ(text, "abcd");
}

// Only a name longer than 8 characters, as stored, is cut and said to be: 8 characters pass in
// silence, also when separators or Latin-1 letters (two bytes of UTF-8 each) made the typed text
// longer.
TEST_F(EverydayTest, ARenameToAtMostEightCharactersSaysNothingWasCut) {
    struct SCase {
        QString typed, stored;
        bool cut;
    };
    const QString e = QString::fromLatin1("\xE9");
    const SCase cases[] = {
        {"abcdefgh", "abcdefgh", false},
        {"abcdefghi", "abcdefgh", true},
        {"abcd/efgz", "abcdefgz", false},
        {e.repeated(7) + "x", e.repeated(7) + "x", false},
        {e.repeated(9), e.repeated(8), true},
        {"zyxwvut", "zyxwvut", false},
        {"zyxwvutsr", "zyxwvuts", true},
    };
    QString current = "mixed";
    for (const SCase& c : cases) {
        SelectNode(Node({"stone", current}));
        form->StatusBar1->clearMessage();
        QString text = c.typed;
        form->TreeView1Edited(text);
        EXPECT_EQ(text, c.stored) << c.typed.toStdString();
        EXPECT_EQ(form->StatusBar1->currentMessage(),
                  c.cut ? "Names are at most 8 characters: cut to " + c.stored : QString())
            << c.typed.toStdString();
        current = text;
    }
    ASSERT_NE(Node({"stone", current}), nullptr);
}
