// The main window's keyboard: shortcuts of the menu commands. Menu key letters (Alt+F, ...) are
// the "&" marks in the captions (app/main_window.cpp).
#include <QAction>
#include <QKeySequence>

#include "app/main_window.h"
#include "app/standard_keys.h"

void TForm1::AssignShortcuts() {
    // Archive-wide commands work from every window of the program (the viewer too), except while
    // a modal window is open. Each takes Qt's standard key where one exists (StandardKeys), and
    // keeps its own key where the desktop binds another or none: Ctrl+Shift+S and Ctrl+Q, Ctrl+Y
    // and Ctrl+Shift+Z both for Redo, F5.
    const std::pair<QAction*, QList<QKeySequence>> global[] = {
        {NewArchive, StandardKeys(QKeySequence::New, {QKeySequence(Qt::CTRL | Qt::Key_N)})},
        {LoadArchive, StandardKeys(QKeySequence::Open, {QKeySequence(Qt::CTRL | Qt::Key_O)})},
        {ReloadArchive, StandardKeys(QKeySequence::Refresh, {QKeySequence(Qt::Key_F5)})},
        {SaveArchive, StandardKeys(QKeySequence::Save, {QKeySequence(Qt::CTRL | Qt::Key_S)})},
        {SaveArchiveAs, StandardKeys(QKeySequence::SaveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)})},
        {Exit1, StandardKeys(QKeySequence::Quit, {QKeySequence(Qt::CTRL | Qt::Key_Q)})},
        {Undo1, StandardKeys(QKeySequence::Undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)})},
        {Redo1, StandardKeys(QKeySequence::Redo,
                             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})},
        {Find1, StandardKeys(QKeySequence::Find, {QKeySequence(Qt::CTRL | Qt::Key_F)})},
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
