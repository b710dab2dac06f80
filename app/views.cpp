#include "app/views.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

void CViewWidget::mousePressEvent(QMouseEvent* event) {
    if (beforeMousePress) beforeMousePress(event);
    QTreeWidget::mousePressEvent(event);
    if (afterMousePress) afterMousePress(event);
}

void CViewWidget::keyPressEvent(QKeyEvent* event) {
    if (keyDown && keyDown(event)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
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
