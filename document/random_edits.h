#pragma once
// CRandomEdits: seeded random edits of a document, of every kind an editor makes (renames,
// moves, merges, deletions, new folders, textures and faces, pixel commands, channel swaps in
// place, recompression under another setting, the content text, face swaps, undo and redo), all
// through the document's operations. The same seed gives the same edits on the same archive, so
// a run can be repeated exactly: the recovery tests kill one run and compare with another.
#include <cstdint>
#include <random>
#include <string>

#include "model/folder.h"

class CDocument;

class CRandomEdits {
public:
    CRandomEdits(CDocument& document, uint32_t seed, uint32_t faceSide = 8)
        : document_(document), random_(seed), side_(faceSide) {}
    // Makes one edit and names it ("rename", "undo", ...). The edit may change nothing (a rename
    // to a taken name, an undo with nothing to undo).
    std::string next();

private:
    uint32_t below(uint32_t n) { return n ? uint32_t(random_() % n) : 0; }
    std::string newName();
    CImage* newImage();
    CTexture* anyTexture(CTexFolder** holder = nullptr);
    CTexFolder* anyFolder(CTexFolder** parent = nullptr);

    CDocument& document_;
    std::mt19937 random_;
    uint32_t side_;
};
