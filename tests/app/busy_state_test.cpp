// One busy state of the document: while a long command's work runs, the window's timers leave
// the model alone and ask again once the work has ended.
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <thread>

#include "document/work_runner.h"
#include "editor_fixture.h"

using namespace editortest;

TEST_F(SmallArchiveTest, TheStatusTimerFiringDuringALongCommandLeavesTheModelUnread) {
    SelectNode(Node({"top"}));
    form->UpdateStatus();
    const QString shown = form->SelectionStatus->text();
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_FALSE(ModelBusy());
    ASSERT_FALSE(form->busy());

    std::atomic<bool> release{false};
    bool busyWhileWaiting = false, statusFired = false;
    QString statusDuring;
    // Connected after the window's own UpdateStatus, so it looks once that has run; then the
    // work may end.
    const QMetaObject::Connection look = QObject::connect(form->StatusTimer, &QTimer::timeout, form.get(), [&] {
        statusFired = true;
        statusDuring = form->SelectionStatus->text();
        release = true;
    });
    form->busyStarted = [&] {
        busyWhileWaiting = ModelBusy() && form->busy();
        form->SelectionStatus->setText("unread");
        form->ScheduleStatus();
    };
    form->RunBusy("Long work", WorkCancel::Offered, [&] {
        while (!release.load()) std::this_thread::yield();
    });
    form->busyStarted = {};
    QObject::disconnect(look);

    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_TRUE(statusFired);
    EXPECT_EQ(statusDuring, "unread");  // the status timer did not read the selection
    EXPECT_FALSE(ModelBusy());
    EXPECT_FALSE(form->busy());
    // Once the work has ended the status is asked again.
    QApplication::processEvents();
    EXPECT_EQ(form->SelectionStatus->text(), shown);
}

TEST_F(SmallArchiveTest, CoreWorkRunsWithTheModelBusyAndClosingRefused) {
    // The core's long work goes through the window's runner: the same one state.
    bool busyInWork = false, closed = true;
    form->busyStarted = [&] { closed = form->close(); };
    RunWork("Core work", WorkCancel::Offered, [&] { busyInWork = ModelBusy(); });
    form->busyStarted = {};
    EXPECT_TRUE(busyInWork);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(form->programEnded);
    EXPECT_FALSE(ModelBusy());
}
