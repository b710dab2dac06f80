#pragma once
// Memory for the faces' pixels and packed records. An archive's faces are hundreds of megabytes
// written right after they are allocated; taken in 4 KiB pages from the heap, every page costs a
// fault. Blocks from FaceMemorySmallestBlock on therefore come from regions of our own: mappings
// aligned to 2 MiB and advised for transparent huge pages (one fault per 2 MiB where the system
// offers them), as CScratchArray maps the codec's working memory. A freed block is joined with
// the freed space beside it and reused for blocks of its size or smaller. A region in which no
// block is in use is given back to the system, except one, kept as the heap keeps its top so
// that a loop that decodes and drops one face after another does not map and fault a region
// for each; ReleaseUnusedFaceMemory gives that one back too, and is called when an archive is
// closed. Smaller blocks come from the heap. Under AddressSanitizer every block comes from the
// heap, so the sanitizer keeps checking every access to pixels and records.
//
// Thread-safe: the load's workers allocate faces side by side.
#include <cstddef>
#include <cstdint>

// A block of `bytes` bytes (uninitialised), or null for 0; throws std::bad_alloc.
uint8_t* AllocateFaceBytes(size_t bytes);
// Frees a block AllocateFaceBytes gave (null is nothing). A block from new uint8_t[] is taken too.
// A pointer into our regions that is no block in use (a block freed twice, or a pointer into the
// middle of one) stops the program with a message on stderr instead of freeing mapped memory.
void ReleaseFaceBytes(uint8_t* block);
// Gives back the region kept for reuse while no block is in it.
void ReleaseUnusedFaceMemory();

struct SFaceMemoryUse {
    size_t regions = 0;      // mappings held
    size_t mappedBytes = 0;  // their size
    size_t blocks = 0;       // blocks in use in them
    size_t blockBytes = 0;
};
SFaceMemoryUse FaceMemoryUse();

// Blocks below this come from the heap: 16 KiB is a 64 x 64 face of four channels. Most faces
// of a real archive are larger, and each of their pages taken from the heap would be a fault of
// its own.
constexpr size_t FaceMemorySmallestBlock = size_t(16) << 10;
