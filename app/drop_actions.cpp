#include "app/drop_actions.h"


bool TreeAcceptsTreeDrag(const SDragNode& dragged, const SDragNode& target, bool targetIsDragged) {
    if (!target.present || targetIsDragged) return false;
    // A folder, or a texture without faces, has nothing to merge into a texture.
    if (dragged.imageIndex < 2 && target.isTexture()) return false;
    return true;
}

bool TreeAcceptsListDrag(const SDragNode& target, bool listShowsFaces) {
    if (!target.present) return false;
    return !listShowsFaces || target.isTexture();
}

bool ListAcceptsTreeDrag(bool listValid, const SDragNode& treeSelection) {
    return listValid && treeSelection.isTexture();
}
