#pragma once
// What the editor remembers between runs (recent archives, window geometry, splitter, list
// columns, each file dialog's last folder, the thumbnails toggle), kept with QSettings under the
// program's name, in INI format: ~/.config/pelmora/pelmora.ini ($XDG_CONFIG_HOME/pelmora/ when set).
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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

// The normal-map editor's choices as of its last OK: the height scale of normal maps or of
// height maps (20 until one was chosen; a stored value out of range counts as none) and the
// Invert Y convention (none until chosen).
struct SRememberedMapSettings {
    float heightScale = 20.0f;
    std::optional<bool> invertY;
};
SRememberedMapSettings RememberedMapSettings(bool normalMode);
void RememberMapSettings(bool normalMode, float heightScale, bool invertY);
