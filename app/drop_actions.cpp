#include "app/drop_actions.h"

#include "model/folder.h"
#include "model/names.h"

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

bool MergeTexture(CTexFolder& holder, CTexture* t, CTexture& u) {
    if (!t || t == &u || holder.textures.find(t->name) != t) return false;
    if (uint32_t(t->faceCount) + u.faceCount > CTexture::MaxFaces) return false;
    for (uint32_t i = 0; i < t->faceCount; ++i) {
        u.faces[u.faceCount++] = t->faces[i];
        t->faces[i] = SFace{};  // t no longer owns the face
    }
    t->faceCount = 0;
    holder.textures.remove(t);
    return true;
}

namespace {

// Detaches x from `from`, finds a free name in `to` and inserts it there. When no name is free
// the object goes back where it was.
template <class Vector, class Element>
bool MoveNamed(Vector& from, Element* x, Vector& to) {
    const auto name = FirstFreeName(x->name, [&to](const std::string& n) { return to.find(n) != nullptr; });
    if (!name) return false;
    // The object leaves its source before it is renamed, so the source never holds it under a
    // name it was not sorted by.
    Element* moved = from.detach(x);
    moved->name = *name;
    to.insert(moved);
    return true;
}

}  // namespace

bool MoveTexture(CTexFolder& from, CTexture* t, CTexFolder& to) {
    if (!t || &from == &to || from.textures.find(t->name) != t) return false;
    if (!MoveNamed(from.textures, t, to.textures)) return false;
    t->parent = &to;
    return true;
}

bool FolderWithin(CTexFolder& outer, const CTexFolder* inner) {
    bool found = false;
    WalkFolders(outer, [&](CTexFolder& f, const std::vector<CTexFolder*>&) {
        found = &f == inner;
        return found ? WalkStep::Stop : WalkStep::Continue;
    });
    return found;
}

bool MoveFolder(CTexFolder& from, CTexFolder* f, CTexFolder& to) {
    if (!f || &from == &to || from.find(f->name) != f || FolderWithin(*f, &to)) return false;
    CTexFolder::SubfolderVector& source = from;
    CTexFolder::SubfolderVector& target = to;
    return MoveNamed(source, f, target);
}

uint32_t MoveFaces(CTexture& s, const std::vector<uint32_t>& positions, CTexture& u) {
    uint32_t moved = 0;
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
        if (u.faceCount >= CTexture::MaxFaces) break;
        const uint32_t i = *p;
        if (i >= s.faceCount) continue;
        const SFace face = s.faces[i];
        for (uint32_t k = i; k + 1 < s.faceCount; ++k) s.faces[k] = s.faces[k + 1];
        s.faces[--s.faceCount] = SFace{};
        u.faces[u.faceCount++] = face;
        ++moved;
    }
    return moved;
}

uint32_t MergeTextures(CTexFolder& l, const std::vector<uint32_t>& positions, CTexture& u) {
    uint32_t merged = 0;
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
        CTexture* t = l.textures.at(*p);
        if (!t) break;
        if (t == &u) continue;
        if (!MergeTexture(l, t, u)) break;
        ++merged;
    }
    return merged;
}

uint32_t MoveTextures(CTexFolder& l, const std::vector<uint32_t>& positions, CTexFolder& q) {
    if (&l == &q) return 0;
    uint32_t moved = 0;
    for (auto p = positions.rbegin(); p != positions.rend(); ++p)
        if (MoveTexture(l, l.textures.at(*p), q)) ++moved;
    return moved;
}
