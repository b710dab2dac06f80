/*
 * Turns requests on a document's tree, its content text and its compression setting into calls on
 * a CEdit. An operation checks its input, hands its changes to the edit and calls commit(), which
 * makes them one step of the history. The list operations put all their changes into one edit, so
 * a single undo takes back the whole selection. An edit destroyed without commit() takes its
 * changes back, so an exception such as a cancel leaves no half-made step.
 */
#include "document/operations.h"

#include <algorithm>

#include "codec/compression_texts.h"
#include "document/document.h"
#include "document/edit.h"
#include "imaging/normal_map_store.h"
#include "list/work_cancel.h"
#include "model/names.h"

namespace {

// "\" and "/" separate the elements of the editor's and plq's paths: a typed name loses them.
std::string WithoutSeparators(const std::string& typed) {
    std::string name = typed;
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '\\' || c == '/'; }), name.end());
    return name;
}

}  // namespace

// Separators go before the cut, so they use up none of the eight characters: "ab/cdefgh" gives
// "abcdefgh" whole.
std::string TypedName(const std::string& typed) { return CutName(WithoutSeparators(typed)); }

bool TextureNameInUse(const CTexFolder& folder, const std::string& name) {
    return name.empty() || folder.textures.find(name) != nullptr;
}

namespace {

// The rule both renames share. `siblings` is searched for the new name, and `move` records the
// change on the edit, as a rename is a move within the same folder. The refusals come before the
// edit exists and so leave no step.
template <class Vector, class Element, class Move>
SRenameResult Rename(CDocument& document, Vector& siblings, Element& x, const std::string& typed, size_t minimumLength, Move&& move) {
    const std::string clean = WithoutSeparators(typed);
    SRenameResult r;
    r.name = x.name;
    // Measured after the separators are gone and before the cut; it is set even when the rename is
    // then refused.
    r.cut = clean.size() > MaxNameLength;
    const std::string name = CutName(clean);
    if (clean.size() < minimumLength) {
        r.outcome = RenameOutcome::TooShort;
        return r;
    }
    // Must come before the search below: x is among its siblings, so its own name would be
    // reported as Taken. The outcome is still the default, Unchanged.
    if (name == x.name) return r;
    if (siblings.find(name)) {
        r.outcome = RenameOutcome::Taken;
        // With Taken, `name` carries the name that was refused, while x keeps its old one.
        r.name = name;
        return r;
    }
    CEdit edit(document, "Rename " + x.name + " to " + name);
    move(edit, name);
    edit.commit();
    r.outcome = RenameOutcome::Renamed;
    r.name = name;
    return r;
}

}  // namespace

SRenameResult RenameTexture(CDocument& document, CTexFolder& folder, CTexture& t, const std::string& typed, size_t minimumLength) {
    return Rename(document, folder.textures, t, typed, minimumLength,
                  [&](CEdit& edit, const std::string& name) { edit.moveTexture(folder, &t, folder, name); });
}

SRenameResult RenameFolder(CDocument& document, CTexFolder& parent, CTexFolder& f, const std::string& typed, size_t minimumLength) {
    // A folder is itself the vector of its subfolders, and its textures sit in a separate one. The
    // cast picks the subfolders, so a folder's new name is checked against folders only.
    return Rename(document, static_cast<CTexFolder::SubfolderVector&>(parent), f, typed, minimumLength,
                  [&](CEdit& edit, const std::string& name) { edit.moveFolder(parent, &f, parent, name); });
}

bool DeleteTexture(CDocument& document, CTexFolder& folder, CTexture& t) {
    // The lookup goes by name but the result is compared by address, so a texture of the same name
    // from another folder is refused.
    if (folder.textures.find(t.name) != &t) return false;
    CEdit edit(document, "Delete " + t.name);
    edit.deleteTexture(folder, &t);
    return edit.commit();
}

bool DeleteFace(CDocument& document, CTexture& t, uint32_t index) {
    // Also guards the narrowing below: without it index 256 would become 0 and delete the first
    // face.
    if (index >= t.faceCount) return false;
    CEdit edit(document, "Delete face " + std::to_string(index) + " of " + t.name);
    edit.deleteFace(t, uint8_t(index));
    return edit.commit();
}

bool DeleteFolder(CDocument& document, CTexFolder& parent, CTexFolder& f) {
    if (parent.find(f.name) != &f) return false;
    CEdit edit(document, "Delete folder " + f.name);
    edit.deleteFolder(parent, &f);
    return edit.commit();
}

uint32_t DeleteTextures(CDocument& document, CTexFolder& folder, const std::vector<uint32_t>& positions) {
    // Positions are turned into pointers before anything is deleted, since each deletion shifts
    // the textures behind it. A position with no texture is skipped. Positions must not repeat, or
    // the same texture would be handed to the edit twice.
    std::vector<CTexture*> doomed;
    for (uint32_t p : positions)
        if (CTexture* t = folder.textures.at(p)) doomed.push_back(t);
    if (doomed.empty()) return 0;
    CEdit edit(document, doomed.size() == 1 ? "Delete " + doomed[0]->name : "Delete " + std::to_string(doomed.size()) + " textures");
    for (CTexture* t : doomed) edit.deleteTexture(folder, t);
    edit.commit();
    return uint32_t(doomed.size());
}

uint32_t DeleteFaces(CDocument& document, CTexture& t, const std::vector<uint32_t>& positions) {
    std::vector<uint32_t> at;
    // Checked against the count before any deletion, which also keeps the uint8_t cast below
    // exact.
    for (uint32_t p : positions)
        if (p < t.faceCount) at.push_back(p);
    if (at.empty()) return 0;
    CEdit edit(document, at.size() == 1 ? "Delete face " + std::to_string(at[0]) + " of " + t.name
                              : "Delete " + std::to_string(at.size()) + " faces of " + t.name);
    // The highest first, so the positions still to go stay where they were.
    std::sort(at.begin(), at.end());
    for (auto p = at.rbegin(); p != at.rend(); ++p) edit.deleteFace(t, uint8_t(*p));
    edit.commit();
    return uint32_t(at.size());
}

CTexFolder* CreateFolderNamed(CDocument& document, CTexFolder& parent, const std::string& name) {
    if (parent.find(name)) return nullptr;
    auto* f = new CTexFolder;
    f->name = name;
    CEdit edit(document, "Create Folder " + name);
    edit.addFolder(parent, f);
    edit.commit();
    return f;
}

CTexFolder* CreateFolder(CDocument& document, CTexFolder& parent) {
    // The predicate tells which names are taken, and only subfolders of `parent` count. When no
    // candidate is free the result is empty and nothing is created.
    const auto name = FirstFreeName("folder00", [&parent](const std::string& n) { return parent.find(n) != nullptr; });
    return name ? CreateFolderNamed(document, parent, *name) : nullptr;
}

CTexture* AddEmptyTexture(CDocument& document, CTexFolder& folder, const std::string& name) {
    if (folder.textures.find(name)) return nullptr;
    auto* t = new CTexture;
    t->name = name;
    CEdit edit(document, "Add empty Texture " + name);
    edit.addTexture(folder, t);
    edit.commit();
    return t;
}

namespace {

// Moves the faces of t to u on an edit the caller has opened and must commit, so that
// MergeTextures can gather several merges in one step. All checks come before the first change.
// Taking face 0 each time keeps the order: a, b of t follow u's faces as a, b.
bool Merge(CEdit& edit, CTexFolder& holder, CTexture* t, CTexture& u) {
    if (!t || t == &u || holder.textures.find(t->name) != t) return false;
    // 200 and 55 faces make 255 and pass; 200 and 56 are refused.
    if (uint32_t(t->faceCount) + u.faceCount > CTexture::MaxFaces) return false;
    while (t->faceCount) edit.moveFace(*t, 0, u);
    edit.deleteTexture(holder, t);
    return true;
}

// Like Merge, works on the caller's edit and refuses before changing anything. The texture may
// arrive under another name when its own is taken in `to`.
bool MoveTextureIn(CEdit& edit, CTexFolder& from, CTexture* t, CTexFolder& to) {
    if (!t || &from == &to || from.textures.find(t->name) != t) return false;
    const auto name = FirstFreeName(t->name, [&to](const std::string& n) { return to.textures.find(n) != nullptr; });
    if (!name) return false;
    edit.moveTexture(from, t, to, *name);
    return true;
}

}  // namespace

bool MergeTexture(CDocument& document, CTexFolder& holder, CTexture* t, CTexture& u) {
    // The text is made while t still exists. A null t gets an empty one, which no step ever shows
    // because Merge refuses it.
    CEdit edit(document, t ? "Merge " + t->name + " into " + u.name : std::string());
    return Merge(edit, holder, t, u) && edit.commit();
}

bool MoveTexture(CDocument& document, CTexFolder& from, CTexture* t, CTexFolder& to) {
    CEdit edit(document, t ? "Move " + t->name : std::string());
    return MoveTextureIn(edit, from, t, to) && edit.commit();
}

bool FolderWithin(CTexFolder& outer, const CTexFolder* inner) {
    bool found = false;
    WalkFolders(outer, [&](CTexFolder& f, const std::vector<CTexFolder*>&) {
        // `found` is overwritten at each folder, so the walk has to stop at the match; the next
        // folder would set it back to false.
        found = &f == inner;
        return found ? WalkStep::Stop : WalkStep::Continue;
    });
    return found;
}

bool MoveFolder(CDocument& document, CTexFolder& from, CTexFolder* f, CTexFolder& to) {
    // A folder moved into its own subtree would hang below itself and be cut off from the root,
    // hence the FolderWithin test.
    if (!f || &from == &to || from.find(f->name) != f || FolderWithin(*f, &to)) return false;
    const auto name = FirstFreeName(f->name, [&to](const std::string& n) { return to.find(n) != nullptr; });
    if (!name) return false;
    CEdit edit(document, "Move folder " + f->name);
    edit.moveFolder(from, f, to, *name);
    return edit.commit();
}

uint32_t MoveFaces(CDocument& document, CTexture& s, const std::vector<uint32_t>& positions, CTexture& u) {
    CEdit edit(document, "Move faces to " + u.name);
    uint32_t moved = 0;
    // Going from the back keeps the lower positions valid while faces leave s. The faces arrive in
    // reverse: positions 0 and 2 of a, b, c are appended to u as c, a.
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
        if (u.faceCount >= CTexture::MaxFaces) break;
        if (*p >= s.faceCount) continue;
        edit.moveFace(s, uint8_t(*p), u);
        ++moved;
    }
    // The number moved is known only now, so the general description is replaced for a single
    // face.
    if (moved == 1) edit.setDescription("Move a face to " + u.name);
    edit.commit();
    return moved;
}

uint32_t MergeTextures(CDocument& document, CTexFolder& l, const std::vector<uint32_t>& positions, CTexture& u) {
    CEdit edit(document, "Merge into " + u.name);
    uint32_t merged = 0;
    std::string only;
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
        CTexture* t = l.textures.at(*p);
        if (!t) break;
        if (t == &u) continue;
        only = t->name;
        // A refusal ends the loop but the merges before it are still committed. With 250 faces in
        // u, a texture of 3 brings it to 253; one of 4 would make 257 and stops here.
        if (!Merge(edit, l, t, u)) break;
        ++merged;
    }
    if (merged == 1) edit.setDescription("Merge " + only + " into " + u.name);
    edit.commit();
    return merged;
}

uint32_t MoveTextures(CDocument& document, CTexFolder& l, const std::vector<uint32_t>& positions, CTexFolder& q) {
    if (&l == &q) return 0;
    CEdit edit(document, "Move textures");
    uint32_t moved = 0;
    std::string only;
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) {
        CTexture* t = l.textures.at(*p);
        if (t) only = t->name;
        // Unlike in MergeTextures, a texture that is refused (none at this position, or no free
        // name in q) is passed over and the rest still move.
        if (MoveTextureIn(edit, l, t, q)) ++moved;
    }
    if (moved == 1) edit.setDescription("Move " + only);
    edit.commit();
    return moved;
}

bool SwapFaces(CDocument& document, CTexture& t, uint32_t a, uint32_t b) {
    if (a >= t.faceCount || b >= t.faceCount || a == b) return false;
    CEdit edit(document, "Swap faces of " + t.name);
    edit.swapFaces(t, uint8_t(a), uint8_t(b));
    return edit.commit();
}

// `work` runs inside the edit. If it throws, commit() is not reached and the edit takes the
// changes back.
bool ChangeFaces(CDocument& document, const std::string& describe, CTexture& t, const std::function<void()>& work) {
    CEdit edit(document, describe);
    edit.changeFaces(t, work);
    return edit.commit();
}

bool ChangeFaces(CDocument& document, const std::string& describe, const std::vector<CTexture*>& textures, const std::function<void()>& work) {
    CEdit edit(document, describe);
    edit.changeFaces(textures, work);
    return edit.commit();
}

CTexture* StoreDerivedMaps(CDocument& document, CTexFolder& folder, CTexture& source, bool wholeTexture, bool asNormalMaps,
                           const SOutput& output) {
    CEdit edit(document, asNormalMaps ? "Create NormalMap" : "Create HeightMap");
    CTexture* stored = nullptr;
    // A texture made for the results is the edit's only once they are all in it: when the work
    // stops before (cancelled, failed) it leaves the folder again.
    const std::optional<std::string> newName = wholeTexture ? derivedTextureName(folder, source.name) : std::nullopt;
    // The results go either into `source`, whose changes the edit records, or into a new texture
    // the edit does not know of yet. The new name was worked out before the work, because once
    // that texture is in the folder the name is no longer free.
    try {
        edit.changeFaces(source, [&] { stored = storeResults(folder, source, wholeTexture, asNormalMaps, document.compressionMode, output); });
    } catch (...) {
        // Nothing is found when the work stopped before the texture was put into the folder.
        if (CTexture* made = newName ? folder.textures.find(*newName) : nullptr; made && made != &source) {
            // Detached first, so that the folder keeps no pointer to the freed texture.
            folder.textures.detach(made);
            delete made;
        }
        throw;
    }
    // The texture is already in the folder, so it is adopted rather than added.
    if (stored && stored != &source) edit.adoptTexture(folder, stored);
    edit.commit();
    return stored;
}

bool Recompress(CDocument& document, CTexture& t, const std::vector<uint32_t>& positions) {
    return ChangeFaces(document, "Recompress " + t.name, t, [&] {
        // Walks the faces, not the positions, so a repeated position packs its face once and one
        // past the end does nothing.
        for (uint32_t f = 0; f < t.faceCount; ++f)
            if (positions.empty() || std::find(positions.begin(), positions.end(), f) != positions.end()) {
                ThrowIfWorkCancelled();
                PackFace(t.faces[f], document.compressionMode);
            }
    });
}

std::string ImportDescription(const std::vector<std::pair<CTexFolder*, CTexture*>>& textures) {
    if (textures.size() == 1) return "Import " + textures[0].second->name;
    return "Import " + std::to_string(textures.size()) + " textures";
}

CTexture* AppendFaces(CDocument& document, CTexFolder& folder, const std::string& name, CTexture& source) {
    CTexture* t = folder.textures.find(name);
    const uint32_t added = source.faceCount;
    // Tested before the first face is taken, so a refusal leaves `source` whole: 253 faces and 3
    // more make 256 and are refused.
    if (!added || (t ? t->faceCount : 0u) + added > CTexture::MaxFaces) return nullptr;
    CEdit edit(document, "Add " + (added == 1 ? std::string("a face") : std::to_string(added) + " faces") + " to " + name);
    if (!t) {
        t = new CTexture;
        t->name = name;
        // The new texture goes in before its faces, all on the same edit, so one undo removes
        // both.
        edit.addTexture(folder, t);
    }
    while (source.faceCount) edit.addFace(*t, source.takeFace(0));
    edit.commit();
    return t;
}

bool SetContentText(CDocument& document, const std::string& text) {
    CEdit edit(document, "Edit Content");
    edit.setContent(text);
    return edit.commit();
}

bool SetCompressionMode(CDocument& document, CompressionMode mode) {
    CEdit edit(document, std::string("Compression ") + CompressionModeName(mode));
    edit.setCompression(mode);
    // Has to come before commit(): it marks the step as a setting, which does not count as a
    // change of the archive against the saved state.
    edit.settingOnly();
    return edit.commit();
}
