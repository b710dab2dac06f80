#pragma once
// Checking stored faces without keeping them: what `plq verify` runs on every face of an
// archive. One checker per thread; it reads each record into a buffer it keeps and decodes it
// into pixels it keeps, so checking an archive allocates (and faults in) memory only for its
// largest face rather than for every face, and no pixels stay behind.
#include <cstdint>
#include <string>

#include "codec/face_unpack.h"
#include "codec/scratch_array.h"
#include "io/file.h"

class CFaceChecker {
public:
    // Reads the current-format record of `size` bytes at `offset` of `file`, checks its CRC and
    // decodes it, with the failures UnpackCurrentFace reports for the same record. A record that
    // does not lie within the file as it is now (it was cut since the tree was read) is
    // Unreadable. Touches no program-wide state.
    FaceFailure check(const CFile& file, uint32_t offset, uint32_t size, std::string& detail);

private:
    // Scratch arrays: large ones are mapped for transparent huge pages, so that first touching
    // them costs a few faults rather than one per 4 KiB page (measured as a fifth of
    // `plq verify`'s processor time on a games archive before).
    CScratchArray<uint8_t> record_;
    uint32_t recordCapacity_ = 0;
    CScratchArray<uint8_t> pixels_;  // PayloadCapacity bytes once the first face decodes
};
