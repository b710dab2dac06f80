#pragma once
// Shortcuts on Qt's standard key sequences: a command with a standard key takes every key the
// platform binds to it, so the editor answers the keys of the desktop it runs on.
#include <QKeySequence>
#include <QList>

// The command's own keys first (the ones the menus show and pelmora(1) lists, the same on every
// desktop), then each key the platform binds to `standard` that is not among them.
inline QList<QKeySequence> StandardKeys(QKeySequence::StandardKey standard, QList<QKeySequence> own) {
    for (const QKeySequence& key : QKeySequence::keyBindings(standard))
        if (!key.isEmpty() && !own.contains(key)) own.push_back(key);
    return own;
}
