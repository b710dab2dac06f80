#pragma once
// Files dropped onto the tree or the list from the desktop's file manager: pictures (bmp, jpg,
// jpeg, png, tga) and texture files (.tex), as local file URLs. The import itself is
// TForm1::ImportDroppedFiles; these pick the files and the folder they go to.
#include <QStringList>

class QMimeData;
class QTreeWidgetItem;
class CTexFolder;
class TForm1;

// A picture the loader table reads, or a texture file, by the file name's extension.
bool IsDroppableFile(const QString& path);
// The local files among the dragged URLs that the editor takes, in the order dragged.
QStringList DroppedFiles(const QMimeData* data);
// The folder a drop at `node` of the tree imports into: the folder of that node, or the folder
// holding the texture (or face) there; the root folder without a node. Null when the node's path
// no longer resolves.
CTexFolder* DropFolderOfTreeNode(TForm1& window, const QTreeWidgetItem* node);
// The folder a drop onto the list imports into: the folder the list shows, or the folder of the
// texture whose faces it shows; the root folder when the list shows nothing.
CTexFolder* DropFolderOfList();
