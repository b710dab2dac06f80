#pragma once
// CTexFolder: a folder of the archive tree. The folder object is itself the sorted, named vector
// of its subfolders; its textures live in a second sorted vector, so a folder and a texture in
// the same folder may share a name.
#include <string>
#include <vector>

#include "model/texture.h"
#include "list/sortedlist.tpl"

class CTexFolder : public CNamed<CVector<CTexFolder> > {
public:
    using SubfolderVector = CNamed<CVector<CTexFolder> >;

    std::string name;
    CNamed<CVector<CTexture> > textures;
    bool markAll = false;

    CTexFolder() = default;
    ~CTexFolder() override = default;

    // Destroys every subfolder and texture; the folder's own name and marks stay.
    // (The base vector's non-destroying clear stays reachable as SubfolderVector::clear.)
    void clear();
    // The folder holding this very texture object, searched depth first; null when none.
    CTexFolder* findFolderOf(const CTexture* t);
    // The folder below this one (or this one) whose subfolders hold this very folder object;
    // null when it is not in the tree (or is this folder itself).
    CTexFolder* findParentOf(const CTexFolder* f);
    // Destroys every folder below this one that ends up with neither subfolders nor textures.
    void pruneEmpty();
};

// What a visit of WalkFolders asks of the walk next.
enum class WalkStep { Continue, SkipSubfolders, Stop };

// Visits `start` and every folder below it, depth first: each folder before its subfolders, the
// subfolders in name order. `visit(folder, trail)` gets the folders from below `start` down to
// `folder` (empty for `start` itself). False when a visit stopped the walk. `Folder` is CTexFolder
// or const CTexFolder.
template <class Folder, class Visit>
bool WalkFolders(Folder& start, Visit&& visit);

// The elements of a folder path cut at every `separator`, empty ones included: "a//b" gives
// "a", "", "b"; "" gives one empty element.
std::vector<std::string> SplitFolderPath(const std::string& path, char separator);

// Looks a folder up by a "\"-separated node path; every element "root" means the folder
// reached so far. Elements match subfolder names exactly. Null when a folder is missing.
CTexFolder* FindFolderByPath(CTexFolder* start, const std::string& path);

template <class Folder, class Visit>
WalkStep WalkFoldersFrom(Folder& folder, std::vector<Folder*>& trail, Visit& visit) {
    const WalkStep step = visit(folder, static_cast<const std::vector<Folder*>&>(trail));
    if (step != WalkStep::Continue) return step;
    for (uint32_t i = 0; i < folder.count(); ++i) {
        Folder* sub = folder.at(i);
        trail.push_back(sub);
        const WalkStep below = WalkFoldersFrom(*sub, trail, visit);
        trail.pop_back();
        if (below == WalkStep::Stop) return below;
    }
    return WalkStep::Continue;
}

template <class Folder, class Visit>
bool WalkFolders(Folder& start, Visit&& visit) {
    std::vector<Folder*> trail;
    return WalkFoldersFrom(start, trail, visit) != WalkStep::Stop;
}
