#pragma once
// The load queue: where each texture's face chunks lie in an archive file that has been read but
// not yet unpacked, and the state of the background unpacking that consumes it, one texture per
// step.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/texture.h"
#include "codec/face_unpack.h"
#include "io/file.h"
#include "list/sortedlist.tpl"

struct SResource {
    static constexpr uint32_t MaxFaces = 255;

    CTexture* texture = nullptr;
    uint8_t faceCount = 0;
    uint32_t chunkOffset[MaxFaces] = {};
    uint32_t chunkSize[MaxFaces] = {};
    uint8_t normFlag[MaxFaces] = {};
};

struct SLoadState {
    CVector<SResource> loadQueue;
    uint32_t loadIndex = 0;
    bool loadingFaces = false;
    uint32_t crcFailures = 0;
    // Records that passed their CRC but cannot be unpacked (short raw payload, sides too large,
    // unknown method, older payload beyond the 16 MiB buffer): dropped like CRC failures.
    uint32_t malformedFaces = 0;
    std::string lastDecompressionError;
    bool importPending = false;
};

extern SLoadState loadState;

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

// Unpacks every recorded face of one entry from `file` into its texture (whose faces are
// replaced). Faces that fail are dropped and counted in `loadState`; the rest move down.
// `reports`, when given, receives one entry per recorded face.
void UnpackTexture(SResource& entry, const CFile& file, uint32_t archiveVersion,
                   std::vector<SFaceReport>* reports = nullptr);
