// What the window shows while an archive loads and after a load is cancelled: the tree holds the
// new archive's folders (never the previous archive's), and a cancelled load leaves the title
// "Pelmora" with nothing open.
#include <QProgressBar>
#include <QPushButton>

#include "editor_fixture.h"

using namespace editortest;

TEST_F(SmallArchiveTest, DuringALoadTheTreeShowsTheNewArchiveAndACancelLeavesNothingOpen) {
    // Enough textures that the load is still running while the tree is looked at.
    const std::string other = dir.file("many.plq");
    {
        CTexFolder root;
        for (int i = 0; i < 300; ++i)
            AddFace(*root.findOrCreate("f" + std::to_string(i % 7))->textures.findOrCreate("t" + std::to_string(i)), 64,
                    64, 3, false, CompressionMode::BZ2, uint8_t(i));
        WriteArchive(other, root);
    }
    const QStringList previous = {"stone", "wood", "top"};
    ASSERT_EQ(ChildTexts(form->rootNode()), previous);
    ui.files.push_back(QString::fromStdString(other));
    form->LoadArchiveClick();
    ASSERT_TRUE(Doc().loadState.loadingFaces);
    EXPECT_EQ(form->windowTitle(), QString::fromStdString("Pelmora (" + other + ")"));
    // From the first moment of the load until it is cancelled: the new folders, none of the old.
    QStringList shown = ChildTexts(form->rootNode());
    int looks = 0, oldSeen = 0;
    QElapsedTimer clock;
    clock.start();
    do {
        const QStringList now = ChildTexts(form->rootNode());
        for (const QString& name : previous) oldSeen += now.contains(name) ? 1 : 0;
        ++looks;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    } while (Doc().loadState.loadIndex < 3 && Doc().loadState.loadingFaces && clock.elapsed() < 10000);
    EXPECT_EQ(oldSeen, 0) << "in " << looks << " looks";
    shown.sort();
    EXPECT_EQ(shown, QStringList({"f0", "f1", "f2", "f3", "f4", "f5", "f6"}));
    ASSERT_TRUE(Doc().loadState.loadingFaces);

    form->Form3->Button1->click();
    EXPECT_FALSE(Doc().archiveOpen);
    EXPECT_EQ(form->windowTitle(), "Pelmora");
    EXPECT_EQ(form->rootNode()->childCount(), 0);
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
}

TEST_F(EditorTest, AFileThatCannotBeOpenedLeavesNoNameInTheTitle) {
    // Passes the refusal checks (a RIFF head of the right size) but holds no texture.
    const std::string path = dir.file("hollow.plq");
    {
        CTexFolder root;
        WriteArchive(path, root, "content only");
    }
    ResetEditorState();
    Start();
    ui.files.push_back(QString::fromStdString(path));
    form->LoadArchiveClick();
    ASSERT_TRUE(WaitForLoad());
    EXPECT_FALSE(Doc().archiveOpen);
    EXPECT_EQ(form->windowTitle(), "Pelmora");
}
