#pragma once
// The content text and the lines of the content window. Lines in the text are separated by one
// line feed.
#include <QString>
#include <QStringList>

// The text as lines: line feeds at its end are dropped, empty lines inside stay.
QStringList ContentToLines(const QString& text);
// Display lines back to text: a line feed follows each line but the last, unless the line ends
// with a space (a wrapped line runs on into the next one). Empty lines keep their line feed.
QString LinesToContent(const QStringList& lines);
