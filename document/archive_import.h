#pragma once
// Importing another archive into the open one, without any window. The other archive is read
// into a second tree of its own (`importRoot`) whose marks say what to take; the textures not
// picked are dropped before their faces are loaded, and once the load has ended the second
// tree's top level moves into the open archive, renamed where it clashes.
#include <cstdint>
#include <string>
#include <vector>

#include "model/folder.h"

class CDocument;

// The import of one document (a member of it).
struct SImportState {
    std::string importFileName;
    CTexFolder importRoot;                 // the second tree; named "root"
    CTexFolder* importCurrent = nullptr;   // the folder whose textures the check list shows
    bool importFileOpen = false;           // the last read found a readable file
    uint32_t archiveVersion = 0;           // version of the imported file, for its load
};

// Destroys the second tree and forgets the file; the load queue is left alone.
void ResetImportState(CDocument& document);

// Forgets an import whose faces were not merged: empties the load queue (its entries point into
// the second tree) and destroys the second tree.
void AbandonImport(CDocument& document);

// Reads `importState.importFileName` into a fresh second tree and refills the load queue with
// its textures. Every folder read, and the root, take all their textures; no texture is marked.
// The open archive, its version and its tree stay as they are.
void ReadImportArchive(CDocument& document);

// Taken by the import: marked itself, or its folder takes all its textures.
bool IsPicked(const CTexture& texture, const CTexFolder& holder);

// Drops from the second tree, and from the load queue, every texture that is not picked, then
// every folder left without a texture below it. Checks first that every queued texture lies in
// the second tree: if one does not, throws a CException ("invalid target (i/n)") and changes
// nothing.
void DropUnpickedTextures(CDocument& document);

struct SMergeResult {
    CTexFolder* target = nullptr;
    // Top-level folders and textures that found no free name; they stay in the second tree.
    std::vector<std::string> unplaced;
};

// The folder of `root` an import goes to: `root` itself for a MainFolder text shorter than 3
// characters, otherwise its subfolder of that name, created when missing. A "\" cannot stand in
// a name and is left out.
CTexFolder* ImportTarget(CTexFolder& root, const std::string& mainFolder);

// Moves the second tree's top-level folders and textures into ImportTarget(root, mainFolder).
// A name taken there is replaced by the next free one (walls -> walls1); what lies below a
// top-level folder keeps its names.
SMergeResult MergeImport(CDocument& document, CTexFolder& root, const std::string& mainFolder);
