// Long commands without a frozen window. The work of a command (decoding, resampling, packing,
// writing files) runs on a thread of its own while the user-interface thread keeps serving its
// events: the window repaints, the status bar shows what is being done with a gauge, the cursor
// is busy, and every command, the views and the viewer are disabled so that nothing reaches the
// archive meanwhile. The command goes on once the work has ended, on the user-interface thread
// as before, and stores its result through the operations layer as one step to undo.
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <exception>
#include <optional>
#include <thread>

#include "app/main_window.h"
#include "app/text_codec.h"
#include "app/texture_viewer.h"
#include "app/views.h"
#include "document/work_runner.h"
#include "list/messages.h"

void TForm1::createBusyLine() {
    BusyLabel = new QLabel(StatusBar1);
    BusyLabel->setObjectName("BusyLabel");
    BusyGauge = new QProgressBar(StatusBar1);
    BusyGauge->setObjectName("BusyGauge");
    BusyGauge->setMaximumWidth(160);
    BusyGauge->setTextVisible(false);
    StatusBar1->addPermanentWidget(BusyLabel);
    StatusBar1->addPermanentWidget(BusyGauge);
    BusyLabel->hide();
    BusyGauge->hide();
}

void CBusyProgress::start(uint32_t items) {
    total.store(items);
    done.store(0);
}

void CBusyProgress::item(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    current = name;
}

std::string CBusyProgress::currentItem() {
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

bool TForm1::busy() const { return ModelBusy(); }

void TForm1::EnterBusy(const QString& what) {
    if (busyDepth++ > 0) return;
    // The window's own focus child, which it keeps while inactive too (a modal window that has
    // just closed leaves the application without a focus widget until the window is active again).
    focusBeforeBusy = focusWidget();
    // Every command of the window is switched off, shortcuts included, and given back as it was.
    disabledWhileBusy.clear();
    for (QAction* a : findChildren<QAction*>())
        if (a->isEnabled()) {
            a->setEnabled(false);
            disabledWhileBusy.push_back(a);
        }
    for (QWidget* w : {static_cast<QWidget*>(menuBar()), static_cast<QWidget*>(TreeView1),
                       static_cast<QWidget*>(ListView1), static_cast<QWidget*>(FilterBox), static_cast<QWidget*>(Form6)})
        if (w->isEnabled()) {
            w->setEnabled(false);
            widgetsDisabledWhileBusy.push_back(w);
        }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BusyLabel->setText(what);
    BusyLabel->show();
    BusyGauge->setRange(0, 0);  // moving to and fro until the work tells how far it is
    BusyGauge->show();
}

void TForm1::LeaveBusy() {
    if (--busyDepth > 0) return;
    for (QAction* a : disabledWhileBusy) a->setEnabled(true);
    for (QWidget* w : widgetsDisabledWhileBusy) w->setEnabled(true);
    disabledWhileBusy.clear();
    widgetsDisabledWhileBusy.clear();
    QApplication::restoreOverrideCursor();
    BusyLabel->hide();
    BusyGauge->hide();
    if (focusBeforeBusy && focusBeforeBusy->isEnabled() && focusBeforeBusy->isVisibleTo(this))
        focusBeforeBusy->setFocus(Qt::OtherFocusReason);
    focusBeforeBusy = nullptr;
    ScheduleStatus();
}

void TForm1::ShowBusyProgress(const QString& what) {
    const uint32_t total = busyProgress.total.load();
    if (total) {
        BusyGauge->setRange(0, int(total));
        BusyGauge->setValue(int(std::min(busyProgress.done.load(), total)));
    }
    const std::string item = busyProgress.currentItem();
    BusyLabel->setText(item.empty() ? what : what + ": " + NameText(item));
}

void TForm1::RunBusy(const QString& what, const std::function<void()>& work) {
    // Work started from a worker, or before the window is up, simply runs.
    if (QThread::currentThread() != thread()) {
        work();
        return;
    }
    EnterBusy(what);
    busyProgress.start(0);
    busyProgress.item({});
    std::exception_ptr failure;
    std::vector<SMessage> messages;
    QEventLoop loop;
    QTimer gauge;
    connect(&gauge, &QTimer::timeout, this, [this, &what] { ShowBusyProgress(what); });
    gauge.start(50);
    // The model is the work's from before its thread starts until it has been joined; the
    // messages after it are shown with the model free again.
    std::optional<CModelBusyScope> modelBusy(std::in_place);
    std::thread worker([&] {
        {
            // Whatever the core tells the user is told here, after the work.
            CMessageCapture capture;
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            messages = capture.messages();
        }
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (busyStarted) busyStarted();
    loop.exec();
    worker.join();
    modelBusy.reset();
    gauge.stop();
    LeaveBusy();
    for (const SMessage& m : messages) ShowMessage(m.caption, m.text);
    if (failure) std::rethrow_exception(failure);
}
