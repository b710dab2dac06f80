#pragma once
// Which drags the tree and the list accept. No Qt here, so every rule can be checked from a
// table; the changes a drop makes are operations of the document (document/operations.h).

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
