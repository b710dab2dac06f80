// What the main window remembers between runs: the "Recent" submenu of File, the window's
// geometry, the splitter and the list's column widths (app/settings.h keeps them).
#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QSplitter>

#include "app/main_window.h"
#include "app/settings.h"
#include "app/text_codec.h"
#include "app/views.h"
#include "document/document.h"

namespace {
const char* const RecentKey = "recent/archives";
}  // namespace

void TForm1::createRecentMenu() {
    Recent1 = new QMenu("Recen&t", File1);
    File1->insertMenu(ReloadArchive, Recent1);
    // Reopen stays right under Open; the recent list follows it.
    File1->removeAction(ReloadArchive);
    File1->insertAction(Recent1->menuAction(), ReloadArchive);
    connect(Recent1, &QMenu::aboutToShow, this, &TForm1::FillRecentMenu);
    FillRecentMenu();
}

QStringList TForm1::RecentArchives() const { return OpenSettings()->value(RecentKey).toStringList(); }

void TForm1::FillRecentMenu() {
    Recent1->clear();
    const QStringList recent = RecentArchives();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        // "&1 /home/me/a.plq": the number is the item's key; a "&" in the path shows as itself.
        QAction* item = Recent1->addAction("&" + QString::number(i + 1) + " " + QString(path).replace("&", "&&"));
        item->setData(path);
        item->setEnabled(QFileInfo::exists(path));  // greyed out while the file is missing
        connect(item, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    }
    Recent1->addSeparator();
    RecentClear = Recent1->addAction("&Clear", this, &TForm1::ClearRecent);
    RecentClear->setEnabled(!recent.isEmpty());
}

void TForm1::RememberArchive(const std::string& path) {
    const QString absolute = QFileInfo(PathText(path)).absoluteFilePath();
    OpenSettings()->setValue(RecentKey, WithRecent(RecentArchives(), absolute));
    FillRecentMenu();
}

void TForm1::ClearRecent() {
    OpenSettings()->remove(RecentKey);
    FillRecentMenu();
}

void TForm1::OpenRecent(const QString& path) {
    CDocument& document = doc();
    const std::string bytes = PathBytes(path);
    if (RefusedArchive(bytes)) return;
    if (!ConfirmDiscard(false)) return;
    document.archiveFileName = bytes;
    document.showContentAfterLoad = true;
    StartReopen();
}

void TForm1::RestoreSettings() {
    const auto settings = OpenSettings();
    if (!settings->contains("window/geometry") || !restoreGeometry(settings->value("window/geometry").toByteArray()))
        FitFirstGeometry();
    if (settings->contains("window/splitter")) Splitter1->restoreState(settings->value("window/splitter").toByteArray());
    const QList<QVariant> widths = settings->value("list/columns").toList();
    QHeaderView* header = ListView1->header();
    for (int c = 0; c < widths.size() && c < header->count(); ++c) {
        const int w = widths[c].toInt();
        if (w > 0) header->resizeSection(c, w);
    }
}

void TForm1::FitFirstGeometry() {
    // The first start: three quarters of the screen's free area (no less than the window's
    // own first size where the screen has room for that), in its middle.
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on) return;
    const QRect area = on->availableGeometry();
    const QSize size =
        QSize(area.width() * 3 / 4, area.height() * 3 / 4).expandedTo(QSize(751, 570)).boundedTo(area.size());
    resize(size);
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void TForm1::SaveSettings() {
    const auto settings = OpenSettings();
    settings->setValue("window/geometry", saveGeometry());
    settings->setValue("window/splitter", Splitter1->saveState());
    QList<QVariant> widths;
    for (int c = 0; c < ListView1->header()->count(); ++c) widths << ListView1->header()->sectionSize(c);
    settings->setValue("list/columns", widths);
}
