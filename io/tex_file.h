#pragma once
// Texture files (.TEX): one face outside an archive.
//
//   offset 0  u8   version
//   version 0 / 1 (read only):  u32 LE width, u32 LE height, then width x height x 3 (v0) or
//                               x 4 (v1) pixel bytes, bottom row first; extra bytes are ignored
//   version 2:                  one packed face record (header with CRC, then payload) filling
//                               the rest of the file; its payload must be below 16 MiB
#include <string>

#include "io/export_plan.h"
#include "model/folder.h"
#include "codec/face_pack.h"

// Reads one texture file into a new one-face texture of `folder`, named after the file (first 8
// characters without the last extension, advanced with NextName while taken). Refusals go to the
// message sink (caption "message"); a missing or short (8 bytes or less) file is skipped
// silently. Versions 0 and 1 are packed with `mode`. Returns the new texture, or null.
CTexture* ReadTexFile(const std::string& path, CTexFolder& folder, CompressionMode mode);

// Whether the file at `path` holds a texture file that ReadTexFile would take: version 0 or 1
// with power-of-two sides and all its pixels, or version 2 with a record whose CRC matches.
// Used to tell texture files from other files found in a directory, whatever their names.
bool LooksLikeTexFile(const std::string& path);

// Writes byte 2 and the face's packed record unchanged, through ReplaceFile. False (after the
// message "unable to create file: "path"" and the reason in parentheses) when the file cannot be
// written.
bool ExportFaceToTexFile(const SFace& face, const std::string& path);

// The file name a texture's face gets on export: the name made safe as a file name, with "_" and
// the face number when the texture has more than one face.
std::string ExportFileName(const CTexture& texture, uint32_t face);

// A stored name as a file name that stays in its directory: decoded from Latin-1 to UTF-8, "/"
// and control bytes become "_", and "." or ".." (or an empty name) get a "_" in front.
std::string SafeFileName(const std::string& name);

// Export All: every face of every texture as a version-2 file under `baseDir` (the editor passes
// ./exported), subfolders as subdirectories, named as PlanExportAll plans them: files of the
// export never overwrite each other, and files already there are replaced or kept beside the new
// ones as `existing` says. Messages per failure; returns the files written; `followed`, when
// given, gets the plan (what was renamed).
SExportPlan PlanExportAll(const CTexFolder& root, const std::string& baseDir, ExistingFiles existing);
uint32_t ExportAll(const CTexFolder& root, const std::string& baseDir, ExistingFiles existing,
                   SExportPlan* followed = nullptr);
