/*
 * Stores small remembered values through a QSettings object that each reader and writer opens for
 * itself, so a path given to SetSettingsFile counts from the next call. What is read back is
 * checked first, and a folder or height scale that fails the check gives way to an empty text or
 * the default.
 */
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
    // Removing equal entries first keeps a path from standing twice: a, b, c with b opened becomes
    // b, a, c.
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
    // A file leaves its parent behind, so /a/b/c.png stores /a/b; a directory stores itself.
    OpenSettings()->setValue(DialogKey(title), isDirectory ? info.absoluteFilePath() : info.absolutePath());
}

namespace {

QString HeightScaleKey(bool normalMode) { return normalMode ? "normalmap/heightScale" : "heightmap/heightScale"; }

}  // namespace

SRememberedMapSettings RememberedMapSettings(bool normalMode) {
    SRememberedMapSettings remembered;
    const auto settings = OpenSettings();
    bool number = false;
    const float scale = settings->value(HeightScaleKey(normalMode)).toFloat(&number);
    if (number && scale >= 0.0f && scale <= (normalMode ? 10000.0f : 255.0f)) remembered.heightScale = scale;
    // The contains check tells a stored false from nothing stored, as toBool gives false for both.
    // The key is shared by both modes, though only normal mode writes it.
    if (settings->contains("normalmap/invertY")) remembered.invertY = settings->value("normalmap/invertY").toBool();
    return remembered;
}

void RememberMapSettings(bool normalMode, float heightScale, bool invertY) {
    const auto settings = OpenSettings();
    settings->setValue(HeightScaleKey(normalMode), double(heightScale));
    if (normalMode) settings->setValue("normalmap/invertY", invertY);
}
