/*
 * Allocates face slots in doubling chunks and frees the chunks, but not the images or records
 * their slots point to.
 */
#include "model/face_table.h"

#include <string>

#include "list/exception.h"

CFaceTable::~CFaceTable() {
    for (SFace* chunk : chunks_) delete[] chunk;
}

void CFaceTable::ready(uint32_t count) {
    if (count > Capacity) count = Capacity;
    // Chunk k starts at slot 2^k - 1: a count of 4 takes chunks 0 to 2 (starting at 0, 1 and 3)
    // and stops at chunk 3, which starts at 7.
    for (uint32_t k = 0; k < Chunks && (1u << k) - 1 < count; ++k)
        if (!chunks_[k]) chunks_[k] = new SFace[size_t(1) << k]();
}

uint32_t CFaceTable::slotBytes() const {
    uint32_t bytes = 0;
    for (uint32_t k = 0; k < Chunks; ++k)
        if (chunks_[k]) bytes += uint32_t(sizeof(SFace)) << k;
    return bytes;
}

void CFaceTable::NoSuchSlot(uint32_t i) {
    const std::string message = "face slot " + std::to_string(i) + " is not ready";
    // Thrown as a pointer, so a handler has to catch CException*.
    throw new CException(__FILE__, "CFaceTable::operator[]", __LINE__, message.c_str());
}
