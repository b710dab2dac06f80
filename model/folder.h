#pragma once
// CTexFolder: a folder of the archive tree. The folder object is itself the sorted, named vector
// of its subfolders; its textures live in a second sorted vector, so a folder and a texture in
// the same folder may share a name.
#include <string>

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

// The open archive's top level; its name stays empty.
extern CTexFolder rootFolder;

// Looks a folder up by a "\"-separated node path; every element "root" means the folder
// reached so far. Elements match subfolder names exactly. Null when a folder is missing.
CTexFolder* FindFolderByPath(CTexFolder* start, const std::string& path);
