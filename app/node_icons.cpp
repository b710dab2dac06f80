/*
 * Draws the tree's node icons and keeps them in step with the indices stored in item data.
 * SetNodeIcons stores the indices and takes its icon from IconFor, which builds each image and
 * selected pair on first use from the folder and tile pixmaps. SetLostFacesMark replaces an icon
 * with a warning and later reads the stored indices to bring it back, so the indices must be set
 * first. The icon cache is a plain static and pixmaps belong to the GUI thread, so calls belong
 * there too.
 */
#include "app/node_icons.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTreeWidgetItem>
#include <algorithm>

namespace {

// A texture tile; several faces show as two overlapping tiles.
QPixmap TexturePixmap(int faces) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(QColor(40, 40, 40));
    // The back tile goes first so that the front one overlaps it. A one-pixel pen makes drawRect
    // cover one pixel more than its size: the front tile fills columns 1 to 10.
    if (faces > 1) {
        painter.setBrush(QColor(230, 170, 60));
        painter.drawRect(5, 1, 9, 9);
        painter.setBrush(QColor(90, 160, 220));
        painter.drawRect(1, 5, 9, 9);
    } else {
        painter.setBrush(QColor(90, 160, 220));
        painter.fillRect(3, 3, 10, 10, QColor(90, 160, 220));
        painter.drawRect(3, 3, 10, 10);
        painter.fillRect(4, 4, 5, 5, QColor(160, 210, 250));
    }
    return p;
}

QPixmap FolderPixmap(bool open) {
    return QApplication::style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon).pixmap(16, 16);
}

QPixmap IndexPixmap(int index) {
    switch (index) {
    case 0: return FolderPixmap(false);
    case 1: return FolderPixmap(true);
    case 2: return TexturePixmap(2);
    case 3: return TexturePixmap(1);
    case -1: return EmptyTexturePixmap(16);
    default: return {};
    }
}

// One icon per (image, selected) pair: the selected index shows while the node is selected.
const QIcon& IconFor(int image, int selected) {
    static QIcon icons[5][5];
    static bool built[5][5] = {};
    // The shift gives index -1 slot 0; a closed folder that opens when selected, 0 and 1, lands in
    // icons[1][2].
    const int a = image + 1, b = selected + 1;
    if (a < 0 || a > 4 || b < 0 || b > 4) {
        static const QIcon none;
        return none;
    }
    if (!built[a][b]) {
        QIcon icon;
        const QPixmap normal = IndexPixmap(image), chosen = IndexPixmap(selected);
        if (!normal.isNull()) icon.addPixmap(normal, QIcon::Normal);
        if (!chosen.isNull()) icon.addPixmap(chosen, QIcon::Selected);
        icons[a][b] = icon;
        built[a][b] = true;
    }
    return icons[a][b];
}

}  // namespace

QPixmap EmptyTexturePixmap(int side) {
    QPixmap p(side, side);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    // The 16-pixel tile's proportions: a 10-pixel outline 3 pixels in, the line thicker as it grows.
    const int inset = side * 3 / 16, box = side * 10 / 16;
    painter.setPen(QPen(QColor(90, 110, 130), std::max(1, side / 32), Qt::DashLine));
    painter.drawRect(inset, inset, box, box);
    return p;
}

int ImageIndex(const QTreeWidgetItem* item) {
    const QVariant v = item->data(0, ImageIndexRole);
    return v.isValid() ? v.toInt() : -1;
}

void SetLostFacesMark(QTreeWidgetItem* item, int column, const QString& faces) {
    const bool marked = item->data(column, LostFacesRole).toBool();
    if (faces.isEmpty()) {
        if (!marked) return;
        item->setData(column, LostFacesRole, QVariant());
        item->setToolTip(column, QString());
        // Whether the index is present, not its value, tells a tree node from a list cell, since
        // -1 is a stored index with its own icon.
        if (column == 0 && item->data(0, ImageIndexRole).isValid())
            item->setIcon(0, IconFor(ImageIndex(item), item->data(0, SelectedIndexRole).toInt()));
        else
            item->setIcon(column, QIcon());
        return;
    }
    const QString tip = "Faces that could not be loaded (a save leaves them out): " + faces;
    // The tooltip doubles as the record of the faces, so a marked item with a different list is
    // still updated.
    if (marked && item->toolTip(column) == tip) return;
    item->setData(column, LostFacesRole, true);
    item->setIcon(column, QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    item->setToolTip(column, tip);
}

void SetNodeIcons(QTreeWidgetItem* item, int image, int selected, int state) {
    const QVariant was = item->data(0, ImageIndexRole);
    // A role never set reads as 0, so without isValid a fresh item given 0, 0, 0 would seem
    // unchanged and get no icon.
    if (was.isValid() && was.toInt() == image && item->data(0, SelectedIndexRole).toInt() == selected &&
        item->data(0, StateIndexRole).toInt() == state)
        return;
    item->setData(0, ImageIndexRole, image);
    item->setData(0, SelectedIndexRole, selected);
    item->setData(0, StateIndexRole, state);
    item->setIcon(0, IconFor(image, selected));
}
