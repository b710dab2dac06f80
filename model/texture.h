#pragma once
// CTexture: a named set of up to 255 faces. Each face keeps its pixels (CImage) and its packed
// record as stored in archives. The face table is a fixed inline array; slots at faceCount and
// beyond are not owned and never read.
#include <cstdint>
#include <string>

#include "model/image.h"

class CTexFolder;

struct SFace {
    CImage* image = nullptr;   // owned; null only until the face is unpacked
    uint8_t* packed = nullptr; // owned packed record; null until packed
    uint32_t packedSize = 0;   // length of `packed`

    // Releases the packed record and sets it to `record` (owned from now on).
    void setPacked(uint8_t* record, uint32_t size) {
        delete[] packed;
        packed = record;
        packedSize = record ? size : 0;
    }
};

class CTexture {
public:
    static constexpr uint32_t MaxFaces = 255;

    uint8_t faceCount = 0;
    SFace faces[256];
    std::string name;
    bool marked = false;
    CTexFolder* parent = nullptr;

    CTexture() = default;
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;
    virtual ~CTexture();

    bool isFull() const { return faceCount >= MaxFaces; }
    bool isCubeMap() const { return faceCount == 6; }

    void removeFace(uint8_t i);
    // Takes `image` as a new last face with no packed record yet. Returns the new slot, or null
    // (and does not take the image) when the texture already holds 255 faces. The caller packs it.
    SFace* appendFace(CImage* image);
    // Takes face i out of the table without destroying it (the caller owns it from now on); the
    // faces above move down. An empty face when i is outside.
    SFace takeFace(uint8_t i);
    // Puts `face` (owned from now on) at position i, the faces from i on moving up. False (and the
    // face not taken) when the texture is full or i lies beyond the last face.
    bool insertFace(uint8_t i, const SFace& face);
    // Exchanges two faces in use; nothing when either position is outside.
    void swapFaces(uint8_t a, uint8_t b);
};
