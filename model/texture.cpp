/*
 * Keeps the faces of a texture in one unbroken run from slot 0 and frees what they own. Shifting
 * copies slots with their pointers, so ownership follows faceCount alone: a slot past the run may
 * hold a stale copy that must not be released.
 */
#include "model/texture.h"

#include <utility>

#include "list/face_memory.h"

CTexture::~CTexture() {
    for (uint32_t i = 0; i < faceCount; ++i) {
        delete faces[i].image;
        ReleaseFaceBytes(faces[i].packed);
    }
}

void CTexture::removeFace(uint8_t i) {
    if (i >= faceCount) return;
    ReleaseFaceBytes(faces[i].packed);
    delete faces[i].image;
    --faceCount;
    for (uint32_t k = i; k < faceCount; ++k) faces[k] = faces[k + 1];
}

SFace* CTexture::appendFace(CImage* image) {
    if (isFull()) return nullptr;
    faces.ready(faceCount + 1u);
    SFace& slot = faces[faceCount];
    // removeFace can leave old pointers in this slot, so the packed record is cleared.
    slot.packed = nullptr;
    slot.packedSize = 0;
    slot.image = image;
    ++faceCount;
    return &slot;
}

SFace CTexture::takeFace(uint8_t i) {
    if (i >= faceCount) return SFace{};
    const SFace face = faces[i];
    --faceCount;
    for (uint32_t k = i; k < faceCount; ++k) faces[k] = faces[k + 1];
    faces[faceCount] = SFace{};
    return face;
}

bool CTexture::insertFace(uint8_t i, const SFace& face) {
    if (isFull() || i > faceCount) return false;
    faces.ready(faceCount + 1u);
    // Goes from the top down so that each face is copied before its slot is overwritten.
    for (uint32_t k = faceCount; k > i; --k) faces[k] = faces[k - 1];
    faces[i] = face;
    ++faceCount;
    return true;
}

void CTexture::swapFaces(uint8_t a, uint8_t b) {
    if (a >= faceCount || b >= faceCount) return;
    std::swap(faces[a], faces[b]);
}
