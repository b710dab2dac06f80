#pragma once
// Files dropped onto the tree or the list from the desktop's file manager: pictures (bmp, jpg,
// jpeg, png, tga) and texture files (.tex), as local file URLs. The import itself is
// TForm1::ImportDroppedFiles; these pick the files and the folder they go to.
#include <QStringList>
#include <string>

class QMimeData;
class QTreeWidgetItem;
class CTexFolder;
class CDocument;
class TForm1;

// A picture the loader table reads, or a texture file, by the file name's extension.
bool IsDroppableFile(const QString& path);
// The local files among the dragged URLs that the editor takes, in the order dragged.
QStringList DroppedFiles(const QMimeData* data);
// The node path of the folder a drop at `node` of the tree imports into: the folder of that
// node, or the folder holding the texture there; "root" without a node.
std::string DropFolderPathOfTreeNode(const TForm1& window, const QTreeWidgetItem* node);
// The node path of the folder a drop onto the list imports into: the folder the list shows, or
// the folder of the texture whose faces it shows; "root" when the list shows nothing.
std::string DropFolderPathOfList();
// The same resolved to the folder; null when the path no longer resolves.
CTexFolder* DropFolderOfTreeNode(const TForm1& window, const QTreeWidgetItem* node);
CTexFolder* DropFolderOfList(CDocument& document);
// Runs window.ImportDroppedFiles once the drop event has returned (the file manager waits for
// the drop to finish, and the import may open the resize window and the name prompt), into the
// folder `folderPath` resolves to then.
void ImportDroppedFilesLater(TForm1& window, const QStringList& files, const std::string& folderPath);
