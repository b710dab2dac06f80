// The main window's keyboard: shortcuts of the menu commands. Menu key letters (Alt+F, ...) are
// the "&" marks in the captions (app/main_window.cpp).
#include <QAction>
#include <QKeySequence>

#include "app/main_window.h"

void TForm1::AssignShortcuts() {
    // Archive-wide commands work from every window of the program (the viewer too), except while
    // a modal window is open.
    const std::pair<QAction*, QList<QKeySequence>> global[] = {
        {NewArchive, {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {LoadArchive, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {ReloadArchive, {QKeySequence(Qt::Key_F5)}},
        {SaveArchive, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {SaveArchiveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {Exit1, {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {Undo1, {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {Redo1, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}},
        {Find1, {QKeySequence(Qt::CTRL | Qt::Key_F)}},
        {CreateFolder2, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}},
    };
    for (const auto& [action, keys] : global) {
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    // Return and Del belong to the tree and the list (TreeView1KeyDown, ListView1KeyDown): a label
    // being edited keeps them. The menus only show them; these items take no keys of their own.
    for (const auto& [action, key] : {std::pair{ViewTexture1, Qt::Key_Return}, std::pair{DeleteTexture1, Qt::Key_Delete}}) {
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetShortcut);
    }
}
