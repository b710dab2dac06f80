#pragma once
// CFaceTable: the slots of a texture's faces, allocated only as far as they are used.
//
// Slots live in chunks of 1, 2, 4, ... 128 slots (255 in all, the most faces a texture holds);
// chunk k holds slots 2^k - 1 to 2^(k+1) - 2. A chunk is allocated when a slot in it is first
// made ready and never moves, so an SFace* stays valid while more faces are appended: callers
// append several faces and pack them together. A texture with one face holds one slot, one
// with six faces seven.
#include <cstddef>
#include <cstdint>

#include "list/face_memory.h"

class CImage;

struct SFace {
    CImage* image = nullptr;   // owned; null only until the face is unpacked
    uint8_t* packed = nullptr; // owned packed record; null until packed
    uint32_t packedSize = 0;   // length of `packed`

    // Releases the packed record and sets it to `record` (owned from now on; from
    // AllocateFaceBytes, or new uint8_t[]: ReleaseFaceBytes takes both).
    void setPacked(uint8_t* record, uint32_t size) {
        ReleaseFaceBytes(packed);
        packed = record;
        packedSize = record ? size : 0;
    }
};

class CFaceTable {
public:
    static constexpr uint32_t Capacity = 255;

    CFaceTable() = default;
    CFaceTable(const CFaceTable&) = delete;
    CFaceTable& operator=(const CFaceTable&) = delete;
    ~CFaceTable();

    // Slot i, which must have been made ready (see ready()). Slots hold plain values; the
    // texture owns what they point to. A slot beyond Capacity or not yet made throws a
    // CException (an internal fault, in every build) rather than reading through a null chunk.
    SFace& operator[](uint32_t i) { return slot(i); }
    const SFace& operator[](uint32_t i) const { return const_cast<CFaceTable*>(this)->slot(i); }

    // Makes slots 0 to count - 1 usable (count at most Capacity); new slots are empty.
    void ready(uint32_t count);
    // Bytes of the allocated slots (for memory figures).
    uint32_t slotBytes() const;

private:
    static constexpr uint32_t Chunks = 8;
    static uint32_t ChunkOf(uint32_t i) { return 31u - uint32_t(__builtin_clz(i + 1)); }
    [[noreturn]] static void NoSuchSlot(uint32_t i);
    SFace& slot(uint32_t i) {
        if (i >= Capacity || !chunks_[ChunkOf(i)]) [[unlikely]]
            NoSuchSlot(i);
        return chunks_[ChunkOf(i)][i + 1 - (1u << ChunkOf(i))];
    }

    SFace* chunks_[Chunks] = {};
};
