// Start-up: the windows, the menus and their captions, the command line, the file association,
// and the error box for exceptions that reach the event loop.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/file_association.h"
#include "app/progress_window.h"
#include "editor_fixture.h"
#include "list/exception.h"

using namespace editortest;

namespace {

// Captions of a menu, one level deep, "-" for separators, submenus as "name>".
QStringList Captions(const QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions()) {
        // Separators are tested first, because the last branch would list them by their text
        // instead of as a dash.
        if (a->isSeparator())
            list << "-";
        else if (a->menu())
            list << Shown(a) + ">";
        else
            list << Shown(a);
    }
    return list;
}

// The empty braces make the end-of-stream iterator, so the whole file is read. A missing file
// gives an empty string, which the searches for expected fragments then report as a failure.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST_F(EditorTest, StartsWithNoArchiveAndTheArchiveControlsDisabled) {
    TForm1& f = Start();
    EXPECT_EQ(f.windowTitle(), "Pelmora");
    // At least the size it always had; more on a larger screen (see the remembered settings).
    EXPECT_GE(f.width(), 751);
    EXPECT_GE(f.height(), 570);
    EXPECT_FALSE(f.TreeView1->isEnabled());
    // The entry of a menu in the menu bar is its menuAction, so that is where the enabled state is
    // read, not on the menu itself.
    EXPECT_FALSE(f.Texture1->menuAction()->isEnabled());
    EXPECT_FALSE(f.Archive1->menuAction()->isEnabled());
    EXPECT_FALSE(f.ReloadArchive->isEnabled());
    EXPECT_FALSE(f.SaveArchive->isEnabled());
    EXPECT_FALSE(f.SaveArchiveAs->isEnabled());
    EXPECT_TRUE(f.NewArchive->isEnabled());
    EXPECT_TRUE(f.LoadArchive->isEnabled());
    // This stops the test at once if the tree does not hold exactly one top-level item, since the
    // next lines read the root node.
    ASSERT_EQ(f.TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(f.rootNode()->text(0), "root");
    EXPECT_EQ(f.rootNode()->childCount(), 0);
    EXPECT_EQ(f.ListView1->topLevelItemCount(), 0);
    // The checked menu item has to agree with the document's compression mode. Bold is a separate
    // mark: it sits on Auto while BZ2 is the one checked.
    EXPECT_EQ(Doc().compressionMode, CompressionMode::BZ2);
    EXPECT_TRUE(f.BZ21->isChecked());
    EXPECT_TRUE(f.Auto1->font().bold());
    EXPECT_FALSE(f.None1->font().bold());
    // The secondary windows exist, hidden, with their captions.
    const std::vector<std::pair<QWidget*, QString>> windows = {
        {(QWidget*)f.Form2, "Content"}, {(QWidget*)f.Form3, "Loading..."}, {(QWidget*)f.Form4, "NormalMap"},
        {(QWidget*)f.Form5, "About"},   {(QWidget*)f.Form6, "ImageView"},   {(QWidget*)f.Form7, "Form7"},
        {(QWidget*)f.Form8, "Resize Resource"}};
    // The null check is an ASSERT because the two lines after it dereference the pointer.
    for (const auto& [w, caption] : windows) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), caption);
    }
    // Nothing opened: the one-shot timer stops after its first tick and nothing was asked.
    QElapsedTimer clock;
    // The timer can only tick while events are processed, so the loop pumps them. The limit of
    // 5000 ms turns a timer that never stops into a failed check instead of a hung test.
    clock.start();
    while (f.Timer1->isActive() && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(f.Timer1->isActive());
    // Events run for another 30 ms, so a timer that stopped and was then started again would be
    // noticed, as would a message that arrives late.
    clock.restart();
    while (clock.elapsed() < 30) QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_FALSE(Doc().archiveOpen);
    EXPECT_TRUE(ui.messages.empty());
}

// The captions are compared as whole lists, so a missing, extra or moved item or separator fails
// the test. Captions goes one level deep, which is why each submenu, shown there only as its name
// and ">", gets a comparison of its own.
TEST_F(EditorTest, MenusHoldEveryCaptionAndEveryCommandOnceAnArchiveIsOpen) {
    TForm1& f = Start();
    QStringList bar;
    for (QAction* a : f.menuBar()->actions()) bar << Shown(a);
    EXPECT_EQ(bar, QStringList({"File", "Edit", "View", "Texture", "Archive", "Help"}));
    EXPECT_EQ(Captions(f.File1), QStringList({"New...", "Open...", "Reopen", "Recent>", "-", "Save", "Save As...", "-",
                                              "Exit"}));
    EXPECT_EQ(Captions(f.Texture1), QStringList({"Delete Selected", "-", "Recompress Selected", "-", "Alter>",
                                                 "Flip Normal-Map Y", "Create>", "Export>", "-", "View Texture", "Move Normal-Light"}));
    EXPECT_EQ(Captions(f.Alter1), QStringList({"Swap Red <-> Blue", "Swap Red <-> Green", "Swap Blue <-> Green", "-",
                                               "Rotate Clockwise", "Rotate AntiClockwise", "Resize"}));
    EXPECT_EQ(Captions(f.Create1), QStringList({"Emulate Blend", "Create NormalMap", "Create HeightMap"}));
    EXPECT_EQ(Captions(f.Export1), QStringList({"to Bitmap(s)", "to Texture", "to DDS...", "Cube Map as Cross...",
                                                "Cube Map as Strip...", "Cube Map as Six Files...", "-",
                                                "Export All to .\\exported\\"}));
    EXPECT_EQ(Captions(f.Archive1), QStringList({"Import>", "-", "Create Folder", "Add empty Texture", "-", "View Content",
                                                 "Edit Content", "-", "Compression>"}));
    EXPECT_EQ(Captions(f.Import1), QStringList({"Image(s)...", "Texture...", "Cube Map...", "-", "Archive..."}));
    EXPECT_EQ(Captions(f.Compression1), QStringList({"Auto", "-", "None", "Sector", "BZ2"}));
    EXPECT_EQ(Captions(f.Help1), QStringList({"About..."}));
    EXPECT_EQ(Captions(f.PopupMenu1), QStringList({"Export To Bitmap(s)", "Export To Texture-File", "Export To DDS...", "-", "Alter>",
                                                   "Create>", "-", "Erase Texture (Del)", "-", "View Texture",
                                                   "Recompress"}));
    EXPECT_EQ(Captions(f.Alter2), QStringList({"Swap Channels>", "Rotate>", "Resize"}));
    EXPECT_EQ(Captions(f.SwapChannels1),
              QStringList({"Swap Red <-> Blue", "Swap Red <-> Green", "Swap Blue <-> Green"}));
    EXPECT_EQ(Captions(f.Rotate2), QStringList({"Rotate AntiClockwise", "Rotate Clockwise"}));
    EXPECT_EQ(Captions(f.Create2), QStringList({"Emulate Blend", "Create NormalMap", "Create HeightMap"}));
    EXPECT_EQ(Captions(f.PopupMenu2),
              QStringList({"Export to Bitmaps", "Export to Texture-Files", "Export to DDS...", "-", "Create Folder", "Delete Folder"}));
    // Once an archive is open every item has its command: none is left waiting, disabled.
    ui.files.push_back(QString::fromStdString(dir.file("new.plq")));
    // The path has to be in ui.files before the click, because the command takes its file name
    // from there during the call.
    f.NewArchiveClick();
    ASSERT_TRUE(Doc().archiveOpen);
    EXPECT_TRUE(f.Texture1->menuAction()->isEnabled());
    EXPECT_TRUE(f.pendingActions.empty());
    // An empty pendingActions does not by itself show that an item can be used, so these actions
    // from the menu bar and both popup menus are also checked one by one.
    for (QAction* a : {f.DeleteTexture1, f.RecompressSelected1, f.AddemptyTexture1, f.ViewArchiveCaption1,
                       f.EditArchiveCaption1, f.Erasetexture1, f.Recompress1, f.CreateFolder1, f.DeleteFolder1,
                       f.ViewTexture1, f.ViewTexture2, f.PickNormalLight1, f.CreateNormalMap1, f.CreateHeightMap1,
                       f.CreateNormalMap3, f.CreateHeightMap3, f.ImportArchive1})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(EditorTest, ListHasSevenColumnsWithTheirCaptions) {
    TForm1& f = Start();
    // The loops below read columns 0 to 6 by index, so a different count ends the test here.
    ASSERT_EQ(f.ListView1->columnCount(), 7);
    QStringList captions;
    for (int c = 0; c < 7; ++c) captions << f.ListView1->headerItem()->text(c);
    EXPECT_EQ(captions, QStringList({"Name", "NormalMap", "Dimension", "Ratio", "Faces", "Final Size", "crc"}));
    // The described widths are the least; every caption shows whole in the user's font.
    const int described[7] = {100, 70, 80, 50, 50, 80, 80};
    QHeaderView* header = f.ListView1->header();
    for (int c = 0; c < 7; ++c) {
        EXPECT_GE(header->sectionSize(c), described[c]) << c;
        // The comparison is strict: a section exactly as wide as its text would leave no room for
        // the margin around it. With a large font this check can ask for more than the described
        // width.
        EXPECT_GT(header->sectionSize(c), header->fontMetrics().horizontalAdvance(captions[c])) << c;
    }
    // The last column takes the room the window gains.
    f.resize(800, 500);
    // The header gets its real geometry only once the window is shown and its layout events are
    // handled. Without this step the width taken as the starting point would not belong to the 800
    // pixel window.
    f.show();
    QApplication::processEvents();
    // Section 6 is the crc column, the last of the seven. The window then grows by 400 pixels, and
    // the check asks only that this column gets wider, not by how much.
    const int before = header->sectionSize(6);
    f.resize(1200, 500);
    QApplication::processEvents();
    EXPECT_GT(header->sectionSize(6), before);
    EXPECT_EQ(f.ListView1->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// The path is cut at the blank in its folder name and passed as two arguments, the way a shell
// would pass it without quotes. The editor has to open the one file they name together.
TEST_F(EditorTest, ArgumentsSplitAtASpaceAreJoinedAgain) {
    std::filesystem::create_directories(dir.path() / "My Textures");
    const std::string path = (dir.path() / "My Textures" / "a.plq").string();
    {
        CTexFolder root;
        AddFace(*root.textures.findOrCreate("stone"), 4, 4, 3, false, CompressionMode::BZ2);
        WriteArchive(path, root, "hello");
    }
    ResetEditorState();
    // The value is the index of the M in "My Textures"; the blank itself is at space + 2. So the
    // first argument ends in "/My", the second is "Textures/a.plq", and the blank is in neither of
    // them.
    const size_t space = path.find("My Textures");
    Start({path.substr(0, space + 2), path.substr(space + 3)});
    ASSERT_TRUE(WaitForLoad());
    // The document must hold the joined path with the blank put back, character for character.
    EXPECT_EQ(Doc().archiveFileName, path);
    EXPECT_TRUE(Doc().archiveOpen);
    EXPECT_EQ(form->windowTitle(), QString::fromStdString("Pelmora (" + path + ")"));
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"stone"}));
    // The command line asks for the content after the load.
    EXPECT_EQ(ui.modalWindows, QStringList({"Form2"}));
    EXPECT_FALSE(form->Timer1->isActive());
}

// The program reads the archive and starts decoding its faces before the toolkit and the window
// exist; the window takes that load over as if it had opened the archive itself. Toolkit options
// on the command line leave the open to the window, which gets the arguments without them.
TEST_F(EditorTest, TheProgramStartsTheLoadBeforeItsWindowAndTheWindowTakesItOver) {
    const std::string path = dir.file("early.plq");
    {
        CTexFolder root;
        AddFace(*root.textures.findOrCreate("stone"), 8, 8, 3, false, CompressionMode::BZ2, 1);
        AddFace(*root.findOrCreate("walls")->textures.findOrCreate("brick"), 4, 4, 4, false,
                CompressionMode::Sector, 2);
        WriteArchive(path, root, "hello");
    }
    ResetEditorState();
    // The argument vector is made of plain char pointers, so its entries are writable arrays and
    // not string literals.
    char program[] = "pelmora", style[] = "-style", fusion[] = "fusion";
    // The copy is needed because path is const and data() has to give a writable pointer. It must
    // stay alive as long as the two vectors below that point into it.
    std::string pathArgument = path;
    char* withOptions[] = {program, style, fusion, pathArgument.data(), nullptr};
    // The count of 4 leaves out the closing null pointer, as argc does. A null result means that
    // nothing was opened here, although a valid archive path is among the arguments.
    EXPECT_EQ(StartCommandLineOpen(4, withOptions), nullptr);

    char* plain[] = {program, pathArgument.data(), nullptr};
    std::unique_ptr<SCommandLineOpen> open = StartCommandLineOpen(2, plain);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->problem.empty());
    // These two checks are ASSERTs because the loop below calls through unpack, which is of use
    // only if the load has really begun.
    ASSERT_EQ(open->reopening.result, ReopenResult::Loading);
    ASSERT_NE(open->reopening.unpack, nullptr);
    // The faces decode with no window and no event loop (on several workers, in any order).
    for (uint32_t i = 0; i < 2; ++i) {
        // Indexes 0 and 1 stand for the two faces written above. Waiting on each one in turn works
        // whatever order they finish in, and ready then confirms the result without blocking.
        open->reopening.unpack->wait(i);
        EXPECT_TRUE(open->reopening.unpack->ready(i)) << i;
    }

    // The move hands the running load to the form, so open is empty from here on. The path is
    // passed as well, without the program name in front of it.
    form = std::make_unique<TForm1>(dir.file("pelmora"), std::vector<std::string>{path}, nullptr, std::move(open));
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(form->windowTitle(), QString::fromStdString("Pelmora (" + path + ")"));
    // The folder "walls" comes before the texture "stone", so this is not plain alphabetical
    // order: at the root, the subfolder is listed ahead of the texture.
    EXPECT_EQ(ChildTexts(form->rootNode()), QStringList({"walls", "stone"}));
    EXPECT_EQ(ChildTexts(Node({"walls"})), QStringList({"brick"}));
    EXPECT_EQ(Doc().rootFolder.textures.find("stone")->faceCount, 1);
    EXPECT_EQ(Doc().rootFolder.find("walls")->textures.find("brick")->faceCount, 1);
    EXPECT_TRUE(form->TreeView1->isEnabled());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.modalWindows, QStringList({"Form2"}));
}

TEST_F(EditorTest, VersionFromTwoHundredSixtyIsRefusedWithItsMessage) {
    const std::string path = dir.file("new.plq");
    {
        CTexFolder root;
        AddFace(*root.textures.findOrCreate("stone"), 4, 4, 3, false, CompressionMode::None);
        WriteArchive(path, root);
    }
    auto bytes = testsupport::ReadBytes(path);
    // The string copy serves only to search for the tag. Its offsets are the same as in bytes, and
    // bytes is what gets changed and written back.
    const std::string all(bytes.begin(), bytes.end());
    const size_t vers = all.find("VERS");
    ASSERT_NE(vers, std::string::npos);
    // The two bytes sit 8 bytes after the first letter of the tag. The rest of the file stays as
    // WriteArchive made it, so the version is the only reason for the refusal.
    bytes[vers + 8] = 0x04;  // 260 = 0x104, little-endian
    bytes[vers + 9] = 0x01;
    testsupport::WriteBytes(path, bytes);

    TForm1& f = Start();
    ui.files.push_back(QString::fromStdString(path));
    f.LoadArchiveClick();
    // A true result means that the load has come to an end, not that it succeeded: here it is true
    // although the archive is refused.
    ASSERT_TRUE(WaitForLoad());
    // Exactly one message is expected, and the check has to stop the test on an empty list because
    // messages[0] is read next.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "message");
    EXPECT_EQ(ui.messages[0].text, "cannot open archive. version not supported.");
    EXPECT_FALSE(Doc().archiveOpen);
    EXPECT_EQ(f.rootNode()->childCount(), 0);
    EXPECT_FALSE(f.TreeView1->isEnabled());
    EXPECT_FALSE(f.Archive1->menuAction()->isEnabled());
}

namespace {
// Throws from inside its event handler when it gets a QEvent::User, so the exception starts where
// one from a real handler would. Other events go to QObject as usual.
class CThrowing : public QObject {
public:
    // Chooses what is thrown: a CException pointer when true, a plain int when false.
    bool typed = true;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        // What is thrown is a pointer, so only a handler for CException* or a catch-all matches
        // it; one for CException by reference would not.
        if (typed) throw new CException("test", "event", 1, "sort-state corrupted");
        // An int carries no message and matches no handler for CException*, so this one has to be
        // caught by a more general handler.
        throw 42;
    }
};
}  // namespace

TEST_F(EditorTest, ExceptionsReachingTheEventLoopAreShownAndTheProgramGoesOn) {
    Start();
    CThrowing target;
    QEvent first(QEvent::User);
    // sendEvent delivers at once, so the throw happens inside this call. If the exception were not
    // caught on the way, it would leave the call and end the test here.
    QCoreApplication::sendEvent(&target, &first);
    target.typed = false;
    QEvent second(QEvent::User);
    QCoreApplication::sendEvent(&target, &second);
    // The order follows the two events: the typed exception shows its own text, the int gives an
    // entry with an empty text.
    EXPECT_EQ(ui.errors, QStringList({"sort-state corrupted", ""}));
    // Still working afterwards.
    ui.files.push_back(QString::fromStdString(dir.file("after.plq")));
    form->NewArchiveClick();
    EXPECT_TRUE(Doc().archiveOpen);
}

TEST_F(EditorTest, EachStartWritesTheFileAssociation) {
    Start();
    const auto share = dir.path() / "share";
    // The MIME file is compared whole, since its text takes no argument. The desktop entry depends
    // on the program's path, so only the lines that matter are searched for.
    EXPECT_EQ(ReadText(share / "mime/packages/pelmora.xml"), MimePackageText());
    const std::string desktop = ReadText(share / "applications/pelmora.desktop");
    // In a desktop entry %f is the place where the launcher puts the chosen file. The line break
    // in the search text makes sure that nothing follows it.
    EXPECT_NE(desktop.find("Exec=" + dir.file("pelmora") + " %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("MimeType=application/x-multipelmora;"), std::string::npos);
    EXPECT_NE(MimePackageText().find("<glob pattern=\"*.plq\"/>"), std::string::npos);
    EXPECT_NE(MimePackageText().find("<comment>Texture Resource</comment>"), std::string::npos);
    // A path with a space is quoted, so the desktop entry still names one program.
    EXPECT_NE(DesktopEntryText("/opt/my apps/pelmora").find("Exec=\"/opt/my apps/pelmora\" %f"), std::string::npos);
}

TEST_F(EditorTest, AnInstalledEditorLeavesTheHomeAlone) {
    // An installed layout: P/bin/pelmora with P/share/applications/pelmora.desktop beside it.
    const auto prefix = dir.path() / "prefix";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share/applications");
    std::ofstream(prefix / "bin/pelmora") << "program";
    const std::string program = (prefix / "bin/pelmora").string();
    // At this point only bin/pelmora is a file and share/applications is still empty. The same
    // call gives true once the desktop entry is written, so it is that file which decides.
    EXPECT_FALSE(IsInstalledProgram(program));  // no desktop entry yet: a copy, not an install
    std::ofstream(prefix / "share/applications/pelmora.desktop") << "[Desktop Entry]\n";
    EXPECT_TRUE(IsInstalledProgram(program));
    // Found through a relative path or a link, it is still the installed one.
    std::filesystem::create_symlink(prefix / "bin/pelmora", dir.path() / "link");
    EXPECT_TRUE(IsInstalledProgram(dir.file("link")));
    EXPECT_FALSE(IsInstalledProgram(dir.file("missing/bin/pelmora")));
    // A build folder's program (build/app/pelmora) is not installed, and neither is this test.
    std::filesystem::create_directories(dir.path() / "build/app");
    // The desktop entry is put in the matching place here too, so what differs from the installed
    // layout is the program's folder, app instead of bin.
    std::filesystem::create_directories(dir.path() / "build/share/applications");
    std::ofstream(dir.path() / "build/app/pelmora") << "program";
    std::ofstream(dir.path() / "build/share/applications/pelmora.desktop") << "[Desktop Entry]\n";
    EXPECT_FALSE(IsInstalledProgram(dir.file("build/app/pelmora")));
    EXPECT_FALSE(IsInstalledProgram("pelmora"));

    // The form is built directly so that it gets the path of the installed program. The two checks
    // below name the same places under share where an ordinary start writes its files.
    form = std::make_unique<TForm1>(program, std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "share/mime/packages/pelmora.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "share/applications/pelmora.desktop"));
}

TEST_F(EditorTest, AnUnwritableDataDirectoryIsIgnored) {
    std::ofstream(dir.file("blocker")) << "a file where a directory should be";
    // A regular file stands where the data directory should be, so no directory can be made below
    // it. Unlike removed write permission, this also holds when the tests run as root.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.file("blocker")));
    // The failure comes back as false and not as an exception, which is what lets the start below
    // carry on.
    EXPECT_FALSE(WriteFileAssociation("/usr/bin/pelmora"));
    Start();  // starts all the same
    EXPECT_EQ(form->windowTitle(), "Pelmora");
}

TEST_F(EditorTest, ActivationBuildsTheImageFilter) {
    TForm1& f = Start();
    // The handler is called by hand, so the test does not depend on a window system activating the
    // window.
    f.FormActivate();
    // The text alternates between a caption and its patterns, all divided by "|", with ";" between
    // the patterns of one entry. The first pair covers each of the single types that follow.
    EXPECT_EQ(f.loadBitmapFilter, "All Image-Types|*.bmp;*.jpg;*.jpeg;*.png;*.tga;*.dds;*.webp|BMP|*.bmp|JPG|*.jpg|"
                                  "JPEG|*.jpeg|PNG|*.png|TGA|*.tga|DDS|*.dds|WEBP|*.webp");
    // QtNameFilters turns each pair into Qt's form, with the patterns in brackets and blanks for
    // the semicolons: "BMP|*.bmp" would become "BMP (*.bmp)".
    EXPECT_EQ(QtNameFilters(f.loadBitmapFilter).first(), "All Image-Types (*.bmp *.jpg *.jpeg *.png *.tga *.dds *.webp)");
}
