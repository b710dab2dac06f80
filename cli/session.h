#pragma once
// Opening and saving the archive a plq command works on, and finding things in it by the paths
// scripts give: folders and a texture name joined by "/", root textures without a prefix, an
// optional ":FACE" number.
#include <optional>
#include <string>

#include "io/archive_format.h"
#include "model/folder.h"
#include "cli/plq.h"

class CDocument;

// Reads the tree of the archive at `path` into the document and queues its faces without unpacking
// them (faceFile stays open when there are faces: true). Throws PlqError like OpenArchive.
// `found` hears of each face as the walk queues it (see Reopen).
// `damage`, when given, takes a damaged archive (one that ends before its tree) instead of
// refusing it, and receives the reason.
bool ReadArchiveTree(CDocument& document, const std::string& path, const FaceFound& found = {}, std::string* damage = nullptr);
// Reads the archive at `path` into the run's document and unpacks every face, as the editor's Open does.
// Load summaries (CRC and decompression failures) go to io.err. Throws PlqError when the file
// cannot be read, is not an archive, or has an unsupported version.
void OpenArchive(const std::string& path, SPlqRun& io);
// --mode for commands that pack faces: auto, none, sector or bz2 (any case); bz2 by default, the
// editor's setting at start. ApplyMode sets the document's compression setting from it.
void AddModeOption(CLI::App* command, std::string& mode);
void ApplyMode(CDocument& document, const std::string& mode);

// Saves the document the safe way; throws PlqError when that fails.
void SaveArchiveOrThrow(CDocument& document);

struct SFacePath {
    std::string path;                // folders and name, "/"-joined, Latin-1
    std::optional<uint32_t> face;    // the ":FACE" part
};
// Splits "a/b/tex:3" into path and face; a ":" followed by anything but digits is part of the name.
SFacePath ParseFacePath(const std::string& argument);

struct STextureRef {
    CTexFolder* folder = nullptr;
    CTexture* texture = nullptr;
};
// A folder or texture name typed on the command line (UTF-8), as stored (Latin-1): 1 to 8
// characters that plq's paths can name again. Throws PlqError saying what is wrong.
std::string CheckedName(const std::string& typed);
// Throws PlqError when the stored `name` could not be named again by plq's paths: with a
// separator ("/" of plq's paths, "\" of the editor's), a control byte, or ending in ":" and
// digits (read as a face number). `typed` is the name as given, for the message.
void RequireAddressable(const std::string& name, const std::string& typed);
// The folder at a typed "/"-joined path, its missing folders created (each through the
// operations) when `create` is set; throws PlqError when one is missing otherwise.
CTexFolder& FolderAt(CDocument& document, const std::string& typedPath, bool create);

// The folder at a "/"-joined path ("" or "/" is the root); null when missing.
CTexFolder* FindFolder(CDocument& document, const std::string& path);
// The texture at a path; null texture when missing.
STextureRef FindTexture(CDocument& document, const std::string& path);
// Same, but throws PlqError naming what is missing.
STextureRef RequireTexture(CDocument& document, const std::string& path);
// Face index check: throws PlqError when `face` is not a face of `t`.
void RequireFace(const CTexture& t, uint32_t face, const std::string& path);
// The display form of a texture's path, as scripts give it.
std::string TexturePath(const CTexFolder& root, const CTexture& t);
