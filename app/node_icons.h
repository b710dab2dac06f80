#pragma once
// Tree node kinds are told by their image index, kept in an item data role; the index also picks
// the node's icon: 0 folder, 1 open folder (a selected folder), 2 texture of several faces,
// 3 texture of one face, -1 no icon (a texture without faces).
class QPixmap;
class QString;
class QTreeWidgetItem;

constexpr int ImageIndexRole = 0x0100;     // Qt::UserRole
constexpr int SelectedIndexRole = 0x0101;
constexpr int StateIndexRole = 0x0102;

constexpr int LostFacesRole = 0x0103;    // true on a node or list cell that carries the mark below

// Sets the three indices and the icon; touches the item only where something changes.
void SetNodeIcons(QTreeWidgetItem* item, int image, int selected, int state);
int ImageIndex(const QTreeWidgetItem* item);
// The mark of a texture whose load dropped faces: a warning icon in `column` and a tooltip naming
// `faces` ("1 (crc mismatch)"). Empty `faces` takes a mark away (a reused node or row) and gives a
// tree node back the icon of its indices. Called after SetNodeIcons.
void SetLostFacesMark(QTreeWidgetItem* item, int column, const QString& faces);

// A texture without faces, side x side: a dashed outline of the tile, so its name lines up with
// the others (the tree draws it at 16, the list's thumbnails at their own size).
QPixmap EmptyTexturePixmap(int side);
