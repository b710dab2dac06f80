#include "app/settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString& SettingsFile() {
    static QString path;
    return path;
}

QString DialogKey(const QString& title) { return "dialogs/" + (title.isEmpty() ? QString("default") : title); }

}  // namespace

std::unique_ptr<QSettings> OpenSettings() {
    if (!SettingsFile().isEmpty()) return std::make_unique<QSettings>(SettingsFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "pelmora", "pelmora");
}

void SetSettingsFile(const QString& path) { SettingsFile() = path; }

QStringList WithRecent(QStringList list, const QString& path, int max) {
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > max) list.removeLast();
    return list;
}

QString DialogFolder(const QString& title) {
    const QString folder = OpenSettings()->value(DialogKey(title)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void RememberDialogFolder(const QString& title, const QString& chosen, bool isDirectory) {
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    OpenSettings()->setValue(DialogKey(title), isDirectory ? info.absoluteFilePath() : info.absolutePath());
}
