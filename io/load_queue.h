#pragma once
// The load queue: where each texture's face chunks lie in an archive file that has been read but
// not yet unpacked, and the state of the background unpacking that consumes it, one texture per
// step.
#include <cstdint>
#include <string>
#include <vector>

#include "model/texture.h"
#include "io/file.h"
#include "list/sortedlist.tpl"

struct SResource {
    static constexpr uint32_t MaxFaces = 255;

    CTexture* texture = nullptr;
    uint8_t faceCount = 0;
    // One entry per face, faceCount of each. Sized by the faces a texture has rather than by the
    // most it may have: an archive's tree is read into thousands of these.
    std::vector<uint32_t> chunkOffset;
    std::vector<uint32_t> chunkSize;
    std::vector<uint8_t> normFlag;
};

// A face the load dropped: which texture, its place among the texture's recorded faces, and why
// (a FaceFailure value; kept as a number so this layer needs no codec header).
struct SLostFace {
    const CTexture* texture = nullptr;
    uint32_t face = 0;
    int failure = 0;
};

// The load of one document (a member of it).
struct SLoadState {
    CVector<SResource> loadQueue;
    uint32_t loadIndex = 0;
    bool loadingFaces = false;
    uint32_t crcFailures = 0;
    // Records that passed their CRC but cannot be unpacked (short raw payload, sides too large,
    // unknown method, older payload beyond the 16 MiB buffer): dropped like CRC failures.
    uint32_t malformedFaces = 0;
    std::string lastDecompressionError;
    std::vector<SLostFace> lostFaces;  // every face dropped by this load, in queue order
    bool importPending = false;
};
