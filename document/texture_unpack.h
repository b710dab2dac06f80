#pragma once
// The load steps that unpack a queued texture: each face chunk the archive reader recorded is
// read back from the file, checked and decoded into its texture.
#include <cstdint>
#include <string>
#include <vector>

#include "codec/face_unpack.h"
#include "io/file.h"
#include "io/load_queue.h"
#include "model/texture.h"

// One per recorded face of UnpackTexture, in the entry's order; lets `plq verify` name every bad
// face.
struct SFaceReport {
    uint32_t chunkIndex;
    FaceFailure failure;
    std::string detail;
};

// Reads, checks and decodes one face chunk of a current-format archive (version 259) into
// `slot`. Touches no program-wide state, so several threads may call it at once.
FaceFailure UnpackCurrentFace(const CFile& file, uint32_t offset, uint32_t size, SFace& slot, std::string& detail);

// Reads, checks and decodes recorded face `index` of `entry` (either face format) into `slot`;
// nothing is counted. Several threads may call it at once (each converts older faces in its own
// record buffer).
FaceFailure UnpackRecordedFace(const SResource& entry, uint32_t index, const CFile& file, uint32_t archiveVersion,
                               SFace& slot, std::string& detail);

// Unpacks every recorded face of one entry from `file` into its texture (whose faces are
// replaced). Faces that fail are dropped and counted in `loadState`; the rest move down.
// `reports`, when given, receives one entry per recorded face.
void UnpackTexture(SResource& entry, const CFile& file, uint32_t archiveVersion, SLoadState& loadState,
                   std::vector<SFaceReport>* reports = nullptr);
