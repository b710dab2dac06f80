#pragma once
// Packing many faces at once, one worker per core the process may use. Every face is packed
// exactly as PackFace packs it alone, so the records (and the archives holding them) are the
// same byte for byte as those of a one-thread run; only the time differs.
#include <vector>

#include "codec/face_pack.h"

// Packs every face of `faces` with `mode`; result[i] is what
// PackFace(*faces[i], mode) returns. The faces must be distinct and their images must not change
// meanwhile. Auto's two trials share a core with the other workers' work: they run on two
// threads only when there are at least twice as many cores as workers (fewer faces than cores).
// An exception of one packer (an allocation failure) is rethrown once all workers have stopped;
// faces not reached by then are left as they were.
std::vector<bool> PackFaces(const std::vector<SFace*>& faces, CompressionMode mode);
