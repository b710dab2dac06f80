#include "app/views.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

void CViewWidget::mousePressEvent(QMouseEvent* event) {
    if (beforeMousePress) beforeMousePress(event);
    QTreeWidget::mousePressEvent(event);
    if (afterMousePress) afterMousePress(event);
}

void CViewWidget::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 opens the context menu as the Menu key does, at the current item.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QRect item = currentItem() ? visualItemRect(currentItem()) : QRect();
        Q_EMIT customContextMenuRequested(item.isValid() ? item.center() : QPoint(0, 0));
        event->accept();
        return;
    }
    if (keyDown && keyDown(event)) {
        event->accept();
        return;
    }
    const QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    if (afterKeyMove && currentItem() != before) afterKeyMove();
}

// Drops are answered as copies: a move would let the dragging view remove its own rows
// afterwards, while the window rebuilds both views from the archive itself.
void CViewWidget::dragEnterEvent(QDragEnterEvent* event) {
    const bool ours = event->source() != nullptr || (dragOver && dragOver(event));
    if (!ours) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CViewWidget::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidget::dragMoveEvent(event);  // scrolls and opens nodes near the mouse
    if (dragOver && dragOver(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CViewWidget::dropEvent(QDropEvent* event) {
    // The view's own drop would have ended its drag state; it is skipped, so end it here.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!dragOver || !dragOver(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (dropped) dropped(event);
}

QWidget* CLabelEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    if (index.column() != 0 || (editing && !editing(index))) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void CLabelEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    // The window sets the label itself: a refused rename shows the old name again.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && edited) edited(index, line->text());
}

void CLabelEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    QStyledItemDelegate::destroyEditor(editor, index);
    if (editEnded) editEnded();
}
