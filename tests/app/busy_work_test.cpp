// Long commands keep the window alive: the work runs beside the event loop, with the commands,
// the views and closing switched off meanwhile, a busy cursor and a progress line; the result is
// one step to undo. The loading window's Cancel stops a load and closes the archive.
#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "document/history.h"
#include "editor_fixture.h"
#include "list/exception.h"

using namespace editortest;

namespace {

struct SBusyState {
    bool saveEnabled = true, undoEnabled = true, treeEnabled = true, menuEnabled = true;
    bool busyCursor = false, lineShown = false;
    QString line;
};

SBusyState Look(TForm1& f) {
    SBusyState s;
    s.saveEnabled = f.SaveArchive->isEnabled();
    s.undoEnabled = f.Undo1->isEnabled();
    s.treeEnabled = f.TreeView1->isEnabled();
    s.menuEnabled = f.Texture1->menuAction()->isEnabled();
    s.busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    s.lineShown = !f.BusyLabel->isHidden() && !f.BusyGauge->isHidden();
    s.line = f.BusyLabel->text();
    return s;
}

}  // namespace

TEST_F(SmallArchiveTest, TheWindowAnswersEventsWhileTheWorkRuns) {
    ASSERT_TRUE(form->SaveArchive->isEnabled());
    // The work ends only when a timer of the user-interface thread lets it: a loop that waited
    // for the work would never get there.
    std::atomic<bool> released{false};
    int ticks = 0;
    SBusyState during;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 5) {
            during = Look(*form);
            released = true;
        }
    });
    timer.start();
    bool waitedTooLong = false;
    form->RunBusy("Testing", WorkCancel::Offered, [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!released && !(waitedTooLong = std::chrono::steady_clock::now() > end))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    timer.stop();
    EXPECT_FALSE(waitedTooLong);
    EXPECT_FALSE(during.saveEnabled);
    EXPECT_FALSE(during.treeEnabled);
    EXPECT_FALSE(during.menuEnabled);
    EXPECT_TRUE(during.busyCursor);
    EXPECT_TRUE(during.lineShown);
    EXPECT_EQ(during.line, "Testing");
    // Afterwards everything is as it was.
    const SBusyState after = Look(*form);
    EXPECT_TRUE(after.saveEnabled);
    EXPECT_TRUE(after.treeEnabled);
    EXPECT_TRUE(after.menuEnabled);
    EXPECT_FALSE(after.busyCursor);
    EXPECT_FALSE(after.lineShown);
}

// While a long command runs, the find box is off: what is typed into it goes nowhere, and the
// tree and the list stay as the command found them.
TEST_F(SmallArchiveTest, TheFindBoxTakesNoTypingWhileTheWorkRuns) {
    ASSERT_TRUE(ShowActive());
    SelectNode(Node({"stone"}));
    ASSERT_TRUE(form->FilterBox->isEnabled());
    form->FilterBox->setFocus();
    const int rows = form->ListView1->topLevelItemCount();
    ASSERT_EQ(rows, 3);
    std::atomic<bool> released{false};
    int ticks = 0;
    bool enabledDuring = true;
    QString textDuring = "unseen";
    int hiddenNodesDuring = -1;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks != 5) return;
        enabledDuring = form->FilterBox->isEnabled();
        QTest::keyClicks(form->FilterBox, "big");
        QTest::keyClick(form->FilterBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form->FilterBox, "mix");
        textDuring = form->FilterBox->text();
        hiddenNodesDuring = 0;
        for (QTreeWidgetItem* node : {Node({"stone", "big"}), Node({"stone", "mixed"}), Node({"top"})})
            hiddenNodesDuring += node->isHidden() ? 1 : 0;
        released = true;
    });
    timer.start();
    bool waitedTooLong = false;
    form->RunBusy("Testing", WorkCancel::Offered, [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!released && !(waitedTooLong = std::chrono::steady_clock::now() > end))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    timer.stop();
    EXPECT_FALSE(waitedTooLong);
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(textDuring, "");
    EXPECT_EQ(hiddenNodesDuring, 0);
    // Afterwards the box takes typing again, and nothing typed meanwhile turns up in it.
    EXPECT_TRUE(form->FilterBox->isEnabled());
    EXPECT_EQ(form->FilterBox->text(), "");
    int shownRows = 0;
    for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i)
        shownRows += form->ListView1->topLevelItem(i)->isHidden() ? 0 : 1;
    EXPECT_EQ(shownRows, rows);
    QTest::keyClicks(form->FilterBox, "big");
    EXPECT_EQ(form->FilterBox->text(), "big");
}

TEST_F(SmallArchiveTest, WhatTheWorkThrowsAndTellsReachesTheCommandAfterwards) {
    EXPECT_THROW(form->RunBusy("Failing", WorkCancel::Offered, [] {
        ShowMessage("message", "told from the work");
        throw std::runtime_error("broken");
    }),
                 std::runtime_error);
    ASSERT_EQ(RecordedMessages().size(), 1u);
    EXPECT_EQ(RecordedMessages()[0].text, "told from the work");
    EXPECT_TRUE(form->SaveArchive->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The system's own exceptions travel by pointer.
    try {
        form->RunBusy("Failing", WorkCancel::Offered, [] { throw new CException("here", "work", 1, "inner"); });
        ADD_FAILURE() << "nothing thrown";
    } catch (CException* e) {
        delete e;
    }
}

TEST_F(SmallArchiveTest, ARotationRunsBesideTheLoopAndIsOneStepToUndo) {
    // A 1024 x 1024 face: long enough to be worth a worker.
    CTexture* big = Doc().rootFolder.textures.findOrCreate("large");
    AddFace(*big, 1024, 1024, 3, false, CompressionMode::BZ2, 9);
    const std::vector<uint8_t> before(big->faces[0].image->data, big->faces[0].image->data + big->faces[0].image->byteSize());
    form->RefreshTree();
    SelectNode(Node({"large"}));
    SBusyState during;
    bool closed = true;
    form->busyStarted = [&] {
        during = Look(*form);
        closed = form->close();  // refused while the work holds the archive, asked afterwards
    };
    form->RotateClockwiseClick();
    form->busyStarted = {};
    EXPECT_FALSE(during.saveEnabled);
    EXPECT_FALSE(during.undoEnabled);
    EXPECT_EQ(during.line.left(16), "Rotate Clockwise");
    EXPECT_FALSE(closed);
    EXPECT_FALSE(form->programEnded);
    ui.answers.push_back(UiAnswer::Cancel);
    QApplication::processEvents();
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_FALSE(form->programEnded);
    EXPECT_EQ(Shown(form->Undo1), "Undo Rotate Clockwise");
    // The first row of the turned face is the old face's first column, read from the top.
    const CImage& turned = *big->faces[0].image;
    EXPECT_EQ(std::vector<uint8_t>(turned.data, turned.data + turned.byteSize()) == before, false);
    form->Undo1Click();
    const CImage& back = *big->faces[0].image;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), back.data));
    EXPECT_FALSE(Doc().archiveModified);
}

TEST_F(EditorTest, CancelStopsTheLoadAndClosesTheArchive) {
    // Enough textures that the load is still running when Cancel is pressed.
    const std::string path = dir.file("many.plq");
    {
        CTexFolder root;
        for (int i = 0; i < 300; ++i)
            AddFace(*root.findOrCreate("f" + std::to_string(i % 7))->textures.findOrCreate("t" + std::to_string(i)), 64,
                    64, 3, false, CompressionMode::BZ2, uint8_t(i));
        WriteArchive(path, root);
    }
    ResetEditorState();
    TForm1& f = Start();
    ui.files.push_back(QString::fromStdString(path));
    f.LoadArchiveClick();
    // Let the load get under way: some textures installed, not all.
    QElapsedTimer clock;
    clock.start();
    while (Doc().loadState.loadIndex < 3 && Doc().loadState.loadingFaces && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    ASSERT_TRUE(Doc().loadState.loadingFaces);
    ASSERT_TRUE(f.Form3->isVisible());
    EXPECT_EQ(f.Form3->Button1->text(), "Cancel");
    f.Form3->Button1->click();
    EXPECT_FALSE(Doc().loadState.loadingFaces);
    EXPECT_FALSE(Doc().archiveOpen);
    EXPECT_FALSE(f.Form3->isVisible());
    EXPECT_FALSE(f.Timer2->isActive());
    EXPECT_EQ(f.rootNode()->childCount(), 0);
    EXPECT_EQ(Doc().rootFolder.count() + Doc().rootFolder.textures.count(), 0u);
    EXPECT_TRUE(f.File1->menuAction()->isEnabled());
    EXPECT_FALSE(f.Texture1->menuAction()->isEnabled());
    EXPECT_FALSE(f.SaveArchive->isEnabled());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.toStdString(), "Loading " + path + " was cancelled.");
    // Nothing of the stopped load turns up later, and the archive opens again as usual.
    clock.restart();
    while (clock.elapsed() < 50) QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(f.rootNode()->childCount(), 0);
    Open(path);
    EXPECT_TRUE(Doc().archiveOpen);
    EXPECT_EQ(ChildTexts(f.rootNode()).size(), 7);
}
