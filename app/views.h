#pragma once
// The tree and list controls of the main window: QTreeWidgets that report mouse presses and key
// presses to the window before handling them, and a delegate that lets the window decide whether
// a label may be edited and what an edited label does.
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>

class CViewWidget : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    // Called before the view handles a press (so the selection is still the old one) ...
    std::function<void(QMouseEvent*)> beforeMousePress;
    // ... and after it (the item under the mouse is selected by then).
    std::function<void(QMouseEvent*)> afterMousePress;
    // Called before the view handles a key; true swallows the key.
    std::function<bool(QKeyEvent*)> keyDown;
    // Called when a key the view handled moved its current item (arrows, Page Down, a letter).
    std::function<void()> afterKeyMove;
    // Drags over and drops on the view: the window decides; the view's own model never changes.
    std::function<bool(QDropEvent*)> dragOver;
    std::function<void(QDropEvent*)> dropped;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class CLabelEditDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::function<bool(const QModelIndex&)> editing;             // may the label be edited?
    std::function<void(const QModelIndex&, QString)> edited;     // the edit ended with this text
    std::function<void()> editEnded;                             // the editor closed, either way

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
};
