#pragma once
// Stored names are bytes, shown as Latin-1 so every name round-trips exactly. File names are
// bytes too, shown in the local 8-bit encoding (UTF-8). The content text is shown as UTF-8 when
// it is valid UTF-8, otherwise as Latin-1, and is stored as UTF-8 after an edit.
#include <QString>
#include <string>

inline QString NameText(const std::string& name) { return QString::fromLatin1(name.data(), qsizetype(name.size())); }
// Typed text as name bytes: each character as its Latin-1 byte; a character beyond Latin-1
// cannot be stored in a name and becomes "_" (Latin1Byte).
std::string NameBytes(const QString& text);
inline QString PathText(const std::string& path) { return QString::fromLocal8Bit(path.data(), qsizetype(path.size())); }
inline std::string PathBytes(const QString& text) { return text.toLocal8Bit().toStdString(); }
QString ContentText(const std::string& bytes);
inline std::string ContentBytes(const QString& text) { return text.toUtf8().toStdString(); }
