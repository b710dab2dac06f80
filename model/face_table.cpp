#include "model/face_table.h"

CFaceTable::~CFaceTable() {
    for (SFace* chunk : chunks_) delete[] chunk;
}

void CFaceTable::ready(uint32_t count) {
    if (count > Capacity) count = Capacity;
    for (uint32_t k = 0; k < Chunks && (1u << k) - 1 < count; ++k)
        if (!chunks_[k]) chunks_[k] = new SFace[size_t(1) << k]();
}

uint32_t CFaceTable::slotBytes() const {
    uint32_t bytes = 0;
    for (uint32_t k = 0; k < Chunks; ++k)
        if (chunks_[k]) bytes += uint32_t(sizeof(SFace)) << k;
    return bytes;
}
