/*
 * Splits content text into lines at its line feeds and joins lines back into text.
 */
#include "app/content_lines.h"

QStringList ContentToLines(const QString& text) {
    QString rest = text;
    while (rest.endsWith('\n')) rest.chop(1);
    QStringList lines;
    qsizetype feed;
    while ((feed = rest.indexOf('\n')) >= 0) {
        lines << rest.left(feed);
        rest.remove(0, feed + 1);
    }
    if (!rest.isEmpty()) lines << rest;
    return lines;
}

QString LinesToContent(const QStringList& lines) {
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        text += lines[i];
        // "one ", "two", "", "x" become "one two", two line feeds and "x".
        if (i + 1 < lines.size() && (lines[i].isEmpty() || !lines[i].endsWith(' '))) text += '\n';
    }
    return text;
}
