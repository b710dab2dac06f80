// Long commands without a frozen window. The work of a command (decoding, resampling, packing,
// writing files) runs on a thread of its own while the user-interface thread keeps serving its
// events: the window repaints, the status bar shows what is being done with a gauge, the cursor
// is busy, and every command, the views and the viewer are disabled so that nothing reaches the
// archive meanwhile. The command goes on once the work has ended, on the user-interface thread
// as before, and stores its result through the operations layer as one step to undo.
//
// The user may want out: the Cancel button beside the gauge, or Escape, asks the work to stop at
// its next face; the operation then takes back what it had done and the status bar says so. Work
// that cannot stop half-way (one picture decoded, a step undone) shows no Cancel and Escape
// leaves it running. Exit and the window's close button, pressed meanwhile, are remembered and
// asked once the work ends.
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
#include <QKeyEvent>
#include <QToolButton>
#include <exception>
#include <optional>
#include <thread>

#include "app/main_window.h"
#include "app/text_codec.h"
#include "app/texture_viewer.h"
#include "app/views.h"
#include "document/work_runner.h"
#include "list/messages.h"
#include "list/work_cancel.h"

void TForm1::createBusyLine() {
    BusyLabel = new QLabel(StatusBar1);
    BusyLabel->setObjectName("BusyLabel");
    BusyGauge = new QProgressBar(StatusBar1);
    BusyGauge->setObjectName("BusyGauge");
    BusyGauge->setMaximumWidth(160);
    BusyGauge->setTextVisible(false);
    BusyCancel = new QToolButton(StatusBar1);
    BusyCancel->setObjectName("BusyCancel");
    BusyCancel->setText("Cancel");
    BusyCancel->setToolTip("Stop the command and leave the archive as it was (Escape)");
    connect(BusyCancel, &QToolButton::clicked, this, &TForm1::CancelBusyClick);
    StatusBar1->addPermanentWidget(BusyLabel);
    StatusBar1->addPermanentWidget(BusyGauge);
    StatusBar1->addPermanentWidget(BusyCancel);
    BusyLabel->hide();
    BusyGauge->hide();
    BusyCancel->hide();
}

void TForm1::CancelBusyClick() {
    if (!busy() || !busyCancellable || !busyToken || busyToken->requested()) return;
    busyToken->request();
    BusyCancel->setEnabled(false);  // asked once; the work stops at its next face
}

void TForm1::ExitAfterBusy() {
    exitAfterBusy = true;
    BusyLabel->setToolTip("Exit is asked once the command has ended");
}

bool TForm1::BusyKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // Every window of the program is switched off while the work runs; these two keys still reach
    // the main window's purpose: Escape stops the command, the Exit keys are kept for afterwards.
    if (event->type() != QEvent::KeyPress || !form.busy()) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        form.CancelBusyClick();
        return true;
    }
    const QKeySequence pressed(key->keyCombination());
    for (const QKeySequence& exitKey : form.Exit1->shortcuts())
        if (exitKey.matches(pressed) == QKeySequence::ExactMatch) {
            form.ExitAfterBusy();
            return true;
        }
    return QObject::eventFilter(watched, event);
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

void TForm1::EnterBusy(const QString& what, WorkCancel cancel) {
    if (busyDepth++ > 0) return;
    busyCancellable = cancel == WorkCancel::Offered;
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
    BusyCancel->setEnabled(true);
    BusyCancel->setVisible(busyCancellable);
    if (!busyKeys) busyKeys = std::make_unique<BusyKeyFilter>(*this);
    qApp->installEventFilter(busyKeys.get());
}

void TForm1::LeaveBusy() {
    if (--busyDepth > 0) return;
    for (QAction* a : disabledWhileBusy) a->setEnabled(true);
    for (QWidget* w : widgetsDisabledWhileBusy) w->setEnabled(true);
    disabledWhileBusy.clear();
    widgetsDisabledWhileBusy.clear();
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(busyKeys.get());
    BusyLabel->hide();
    BusyLabel->setToolTip({});
    BusyGauge->hide();
    BusyCancel->hide();
    busyCancellable = false;
    if (focusBeforeBusy && focusBeforeBusy->isEnabled() && focusBeforeBusy->isVisibleTo(this))
        focusBeforeBusy->setFocus(Qt::OtherFocusReason);
    focusBeforeBusy = nullptr;
    UpdateEditMenu();
    ScheduleStatus();
    if (exitAfterBusy) {
        // Asked once the command that was running has finished what it does after its work.
        exitAfterBusy = false;
        QTimer::singleShot(0, this, [this] {
            if (!programEnded) ExitClick();  // during another command: remembered again
        });
    }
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

bool IsCancellation(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CWorkCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

void TForm1::RunBusy(const QString& what, WorkCancel cancel, const std::function<void()>& work) {
    // Work started from a worker, or before the window is up, simply runs.
    if (QThread::currentThread() != thread()) {
        work();
        return;
    }
    EnterBusy(what, cancel);
    // The job's own token; work nested in it (a second RunBusy while it runs) answers to the
    // outermost job's, which Cancel asks.
    CCancelToken token;
    if (busyDepth == 1) busyToken = &token;
    const CCancelToken* jobToken = busyToken;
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
        const CCancelScope scope(jobToken);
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
    const bool cancelled = failure && IsCancellation(failure);
    if (busyDepth == 1) busyToken = nullptr;
    LeaveBusy();
    if (cancelled) StatusBar1->showMessage(what + " cancelled", StatusMessageMs);
    for (const SMessage& m : messages) ShowMessage(m.caption, m.text);
    // A cancel goes on as an exception: the operation that ran the work takes its changes back.
    if (failure) std::rethrow_exception(failure);
}
