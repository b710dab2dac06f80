#pragma once
// Archive files (.plq): one RIFF chunk file, little-endian.
//
//   "RIFF" size                      root chunk, no form type; its chunks follow at offset 8
//     "VERS" 4   version (u32)       259 for current files
//     "CONT" n   content text        its bytes as they are, no terminator
//     folder content of the root:
//       for each texture, in name order:
//         "ID  " 8  name field       name padded with spaces to 8 bytes
//         "FACE" n  packed record    once per face, in face order
//       then for each subfolder, in name order:
//         "FLDR" 8  name field
//         "LIST" n  the subfolder's folder content (no list type)
//
// Chunks are padded to even length. Versions 0-257 store 9 bytes in "ID  " (one ignored byte,
// then the name field); versions up to 258 store faces in the older face format and mark normal
// maps with "NORM" in place of "FACE".
#include <cstdint>
#include <functional>

#include "model/folder.h"
#include "io/riff_handler.h"
#include "io/load_queue.h"

constexpr uint32_t CurrentArchiveVersion = 259;
constexpr uint32_t FirstUnsupportedArchiveVersion = 260;
// Up to this version faces are in the older 3-byte-header format.
constexpr uint32_t LastOlderFaceFormatVersion = 258;

// Appends the folder content of `folder` to the entered list of `file`. Every face must have its
// packed record (the saver packs the others first). False when a chunk could not be written or a
// face has no record.
bool WriteFolder(CRiffFile& file, CTexFolder& folder);

// Told of each face the walk queues, as it is queued: the load-queue index of its texture, the
// face's number in the texture and where its record lies. Lets a caller start on the faces while
// the rest of the tree is still being read.
using FaceFound = std::function<void(uint32_t entry, uint32_t face, uint32_t offset, uint32_t size)>;

// Reads the entered list of `file` into `folder` (recursing into sublists) and appends one entry
// per texture to the load queue `queue`, calling `found` (when given) for each face queued. Never fails as a
// whole: unknown chunks are skipped.
void ReadFolder(CRiffFile& file, CTexFolder& folder, uint32_t archiveVersion, CVector<SResource>& queue,
                const FaceFound& found = {});

// The exact length of the file that writing `root` with `contentText` gives, counting faces
// without a packed record as unknown (they are packed before the count is taken by the saver).
uint64_t ArchiveFileSize(const CTexFolder& root, uint64_t contentLength);
