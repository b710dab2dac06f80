#include "model/folder.h"

CTexFolder rootFolder;

void CTexFolder::clear() {
    while (textures.count()) textures.removeAt(textures.count() - 1);
    textures.clear();
    while (count()) removeAt(count() - 1);
    SubfolderVector::clear();
}

CTexFolder* CTexFolder::findFolderOf(const CTexture* t) {
    if (textures.positionOf(t)) return this;
    for (uint32_t i = 0; i < count(); ++i)
        if (CTexFolder* hit = at(i)->findFolderOf(t)) return hit;
    return nullptr;
}

CTexFolder* CTexFolder::findParentOf(const CTexFolder* f) {
    if (positionOf(f)) return this;
    for (uint32_t i = 0; i < count(); ++i)
        if (CTexFolder* hit = at(i)->findParentOf(f)) return hit;
    return nullptr;
}

void CTexFolder::pruneEmpty() {
    rewind();
    while (CTexFolder* sub = next()) {
        sub->pruneEmpty();
        if (sub->count() == 0 && sub->textures.count() == 0) removeCurrent();
    }
}

CTexFolder* FindFolderByPath(CTexFolder* start, const std::string& path) {
    CTexFolder* folder = start;
    std::string rest = path;
    while (folder) {
        const size_t cut = rest.find('\\');
        const std::string element = rest.substr(0, cut);
        if (element != "root") folder = folder->find(element);
        if (cut == std::string::npos) return folder;
        rest = rest.substr(cut + 1);
    }
    return nullptr;
}
