/*
 * Empties, searches and prunes the folder tree and resolves paths in it. Both searches run on
 * WalkFolders, keep the first folder that matches and stop the walk there. Path lookup cuts the
 * text into elements first and then descends one subfolder per element.
 */
#include "model/folder.h"

// Entries are destroyed one by one from the end, because the vectors' own clear would drop them
// without destroying them.
void CTexFolder::clear() {
    while (textures.count()) textures.removeAt(textures.count() - 1);
    textures.clear();
    while (count()) removeAt(count() - 1);
    SubfolderVector::clear();
}

CTexFolder* CTexFolder::findFolderOf(const CTexture* t) {
    CTexFolder* hit = nullptr;
    WalkFolders(*this, [&](CTexFolder& folder, const std::vector<CTexFolder*>&) {
        if (!folder.textures.positionOf(t)) return WalkStep::Continue;
        hit = &folder;
        return WalkStep::Stop;
    });
    return hit;
}

CTexFolder* CTexFolder::findParentOf(const CTexFolder* f) {
    CTexFolder* hit = nullptr;
    WalkFolders(*this, [&](CTexFolder& folder, const std::vector<CTexFolder*>&) {
        if (!folder.positionOf(f)) return WalkStep::Continue;
        hit = &folder;
        return WalkStep::Stop;
    });
    return hit;
}

void CTexFolder::pruneEmpty() {
    rewind();
    while (CTexFolder* sub = next()) {
        // Children are pruned first, so a folder emptied by that is removed in the same pass.
        sub->pruneEmpty();
        if (sub->count() == 0 && sub->textures.count() == 0) removeCurrent();
    }
}

std::vector<std::string> SplitFolderPath(const std::string& path, char separator) {
    std::vector<std::string> elements;
    size_t start = 0;
    for (size_t cut; (cut = path.find(separator, start)) != std::string::npos; start = cut + 1)
        elements.push_back(path.substr(start, cut - start));
    // The rest after the last separator is added even when empty, so "a/" gives "a" and "".
    elements.push_back(path.substr(start));
    return elements;
}

CTexFolder* FindFolderByPath(CTexFolder* start, const std::string& path) {
    CTexFolder* folder = start;
    for (const std::string& element : SplitFolderPath(path, '\\')) {
        // A failed lookup leaves null here, which must not be searched further.
        if (!folder) break;
        if (element != "root") folder = folder->find(element);
    }
    return folder;
}
