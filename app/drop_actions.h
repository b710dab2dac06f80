#pragma once
// What dragging does to the archive, apart from the mouse: which drags the tree and the list
// accept, and the model changes a drop makes (merging textures, moving textures and folders
// between folders under a free name, moving faces from one texture to another). No Qt here, so
// every rule can be checked from a table.
#include <cstdint>
#include <vector>

class CTexFolder;
class CTexture;

// Where a drag came from.
enum class DragSource { Tree, List, Outside };

// A tree node as the drag rules see it: whether there is one, and its image index (0 and 1 mark
// folders, -1, 2 and 3 textures).
struct SDragNode {
    bool present = false;
    int imageIndex = 0;
    bool isFolder() const { return present && (imageIndex == 0 || imageIndex == 1); }
    bool isTexture() const { return present && !isFolder(); }
};

// Over a tree node `target`. A tree drag names its dragged node; `targetIsDragged` says the
// mouse is over that node itself. A list drag says whether the list shows faces.
bool TreeAcceptsTreeDrag(const SDragNode& dragged, const SDragNode& target, bool targetIsDragged);
bool TreeAcceptsListDrag(const SDragNode& target, bool listShowsFaces);
// Over the list, dragged from the tree: the list must show something and the tree's selected
// node must be a texture.
bool ListAcceptsTreeDrag(bool listValid, const SDragNode& treeSelection);

// Appends t's faces, in order, to u and destroys t, which `holder` holds. Refused (false, no
// change) when together they hold more than 255 faces, or when t is u or not in `holder`.
bool MergeTexture(CTexFolder& holder, CTexture* t, CTexture& u);

// Moves t from `from` into `to`, advancing its name while `to` holds a texture of that name.
// False and no change when t is not in `from`, `from` is `to`, or no free name is left.
bool MoveTexture(CTexFolder& from, CTexture* t, CTexFolder& to);
// Moves folder f (with everything below it) from `from` into `to` the same way. Also refused
// when `to` is f itself or lies below it.
bool MoveFolder(CTexFolder& from, CTexFolder* f, CTexFolder& to);

// True when `inner` is `outer` or lies anywhere below it.
bool FolderWithin(CTexFolder& outer, const CTexFolder* inner);

// Moves the faces of s at `positions` (ascending) to the end of u, the highest position first,
// each closing its gap in s; stops once u holds 255 faces. u may be s: the faces go to its end.
// Returns how many faces moved. Positions beyond s's faces are skipped.
uint32_t MoveFaces(CTexture& s, const std::vector<uint32_t>& positions, CTexture& u);

// Merges the textures of folder l at `positions` (ascending) into u, the highest position first.
// A missing texture, or one whose faces would take u past 255, ends the loop (earlier merges
// stay); u itself is skipped. Returns how many textures were merged.
uint32_t MergeTextures(CTexFolder& l, const std::vector<uint32_t>& positions, CTexture& u);
// Moves the textures of folder l at `positions` (ascending) into q, the highest position first;
// nothing when q is l. Returns how many moved.
uint32_t MoveTextures(CTexFolder& l, const std::vector<uint32_t>& positions, CTexFolder& q);
