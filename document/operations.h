#pragma once
// The operations on a document's archive: each applies its rule once, makes its changes through
// a CEdit and leaves one step in the document's history (none when it changes nothing). The editor's handlers
// and plq's commands call these; neither changes the tree by hand nor sets the modified flag.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codec/face_pack.h"
#include "model/folder.h"

class CDocument;

// What a rename did. `name` is what the object is called afterwards.
enum class RenameOutcome { Renamed, Unchanged, TooShort, Taken };
struct SRenameResult {
    RenameOutcome outcome = RenameOutcome::Unchanged;
    std::string name;
    bool cut = false;  // the typed name was longer than 8 characters
};

// Renames from a typed name (Latin-1 bytes). "\" and "/" are left out; names shorter than
// `minimumLength` (MinTypedNameLength in the tree and in plq, none in the list) are refused, as are names taken
// in the folder; the rest is cut to 8 characters.
SRenameResult RenameTexture(CDocument& document, CTexFolder& folder, CTexture& t, const std::string& typed, size_t minimumLength);
SRenameResult RenameFolder(CDocument& document, CTexFolder& parent, CTexFolder& f, const std::string& typed, size_t minimumLength);
// The typed name as the renames take it: without "\" and "/", at most 8 characters.
std::string TypedName(const std::string& typed);
// Whether `name` cannot name a new texture in `folder`: it is empty, or a texture there has it.
// "Add empty Texture" and the picture import ask for another name (taken by TypedName) while so.
bool TextureNameInUse(const CTexFolder& folder, const std::string& name);

// Deletions: a texture, a face, a folder with everything in it; the textures or faces of a list
// at `positions` (ascending) in one step. False when there was nothing to delete.
bool DeleteTexture(CDocument& document, CTexFolder& folder, CTexture& t);
bool DeleteFace(CDocument& document, CTexture& t, uint32_t index);
bool DeleteFolder(CDocument& document, CTexFolder& parent, CTexFolder& f);
uint32_t DeleteTextures(CDocument& document, CTexFolder& folder, const std::vector<uint32_t>& positions);
uint32_t DeleteFaces(CDocument& document, CTexture& t, const std::vector<uint32_t>& positions);

// "Create Folder": a new empty folder in `parent` named folder00, or the next free name. Null
// when every candidate is taken.
CTexFolder* CreateFolder(CDocument& document, CTexFolder& parent);
// A new empty folder of the given (free, checked) name.
CTexFolder* CreateFolderNamed(CDocument& document, CTexFolder& parent, const std::string& name);
// "Add empty Texture": a new texture without faces; `name` must be free.
CTexture* AddEmptyTexture(CDocument& document, CTexFolder& folder, const std::string& name);

// Drops. Merging appends t's faces, in order, to u and deletes t, which `holder` holds; refused
// (false, no change) when together they hold more than 255 faces, or t is u or not in `holder`.
bool MergeTexture(CDocument& document, CTexFolder& holder, CTexture* t, CTexture& u);
// Moves t from `from` into `to` under its name, advanced while taken there. False and no change
// when t is not in `from`, `from` is `to`, or no free name is left.
bool MoveTexture(CDocument& document, CTexFolder& from, CTexture* t, CTexFolder& to);
// Moves folder f (with everything below it) the same way; also refused when `to` is f or lies
// below it.
bool MoveFolder(CDocument& document, CTexFolder& from, CTexFolder* f, CTexFolder& to);
// True when `inner` is `outer` or lies anywhere below it.
bool FolderWithin(CTexFolder& outer, const CTexFolder* inner);
// Moves the faces of s at `positions` (ascending) to the end of u, the highest position first;
// stops once u holds 255 faces. u may be s. Returns how many moved.
uint32_t MoveFaces(CDocument& document, CTexture& s, const std::vector<uint32_t>& positions, CTexture& u);
// Merges the textures of l at `positions` (ascending) into u, the highest first. A missing
// texture, or one that would take u past 255 faces, ends the loop (earlier merges stay); u itself
// is skipped. Returns how many were merged.
uint32_t MergeTextures(CDocument& document, CTexFolder& l, const std::vector<uint32_t>& positions, CTexture& u);
// Moves the textures of l at `positions` (ascending) into q, the highest first; nothing when q
// is l. Returns how many moved.
uint32_t MoveTextures(CDocument& document, CTexFolder& l, const std::vector<uint32_t>& positions, CTexFolder& q);

// The viewer's face swap.
bool SwapFaces(CDocument& document, CTexture& t, uint32_t a, uint32_t b);

// A pixel command on t (`describe` names it: "Rotate Clockwise"): `work` changes faces in place,
// packing each anew, and may append faces. False when nothing changed.
bool ChangeFaces(CDocument& document, const std::string& describe, CTexture& t, const std::function<void()>& work);
// The same over several textures at once (plq's repack packs faces of many textures together).
bool ChangeFaces(CDocument& document, const std::string& describe, const std::vector<CTexture*>& textures, const std::function<void()>& work);
// "Create NormalMap" / "Create HeightMap": stores the normal-map editor's results as new faces of
// `source` or, for a whole texture, as a new texture beside it (see storeResults). The texture
// that received them, or null when no free name was left.
struct SOutput;
CTexture* StoreDerivedMaps(CDocument& document, CTexFolder& folder, CTexture& source, bool wholeTexture, bool asNormalMaps,
                           const SOutput& output);
// "Recompress": packs the faces at `positions` (all when empty) anew with the current setting.
bool Recompress(CDocument& document, CTexture& t, const std::vector<uint32_t>& positions = {});

// Textures an import has put into the archive, with the faces it appended to textures that were
// there before; CImportTransaction (document/import_transaction.h) makes them one step ("Import
// brick", "Import 3 textures") or takes them back.
struct SImported {
    std::vector<std::pair<CTexFolder*, CTexture*>> textures;
    std::vector<std::pair<CTexture*, uint8_t>> appendedFaces;  // texture, first appended face
    std::vector<std::pair<CTexFolder*, CTexFolder*>> folders;  // parent, folder created
};
// The description of an import of `textures` ("Import brick" for one).
std::string ImportDescription(const std::vector<std::pair<CTexFolder*, CTexture*>>& textures);

// Faces brought in from outside the archive (plq add --into): the faces of `source`, a texture
// that is not in the archive, are appended in their order to the texture `name` of `folder`,
// which is made when missing; `source` is left empty. One step ("Add 3 faces to brick"). Null,
// and no change, when `source` has no faces or together they would hold more than 255.
CTexture* AppendFaces(CDocument& document, CTexFolder& folder, const std::string& name, CTexture& source);

// The content text, and the compression setting (a step that leaves the archive unmodified).
bool SetContentText(CDocument& document, const std::string& text);
bool SetCompressionMode(CDocument& document, CompressionMode mode);
