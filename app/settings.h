#pragma once
// What the editor remembers between runs (recent archives, window geometry, splitter, list
// columns, each file dialog's last folder, the thumbnails toggle), kept with QSettings under the
// program's name, in INI format: ~/.config/pelmora/pelmora.ini ($XDG_CONFIG_HOME/pelmora/ when set).
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

// The settings store; a file of its own when one was set (tests use a temporary one).
std::unique_ptr<QSettings> OpenSettings();
// Keeps the settings in the INI file at `path` from now on; empty: the user's own again.
void SetSettingsFile(const QString& path);

// The list of recent archives after `path` was opened or saved: it moves to the front, the list
// keeps at most `max` entries.
constexpr int MaxRecentArchives = 8;
QStringList WithRecent(QStringList list, const QString& path, int max = MaxRecentArchives);

// The folder a file dialog titled `title` starts in: the folder of the file chosen in it last,
// or empty (the current directory) the first time or when that folder is gone.
QString DialogFolder(const QString& title);
// Remembers the folder of `chosen` (a file, or a directory for directory dialogs).
void RememberDialogFolder(const QString& title, const QString& chosen, bool isDirectory = false);
