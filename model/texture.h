#pragma once
// CTexture: a named set of up to 255 faces. Each face keeps its pixels (CImage) and its packed
// record as stored in archives. The face table holds slots only as far as faces have been
// used; slots at faceCount and beyond are not owned and never read.
#include <cstdint>
#include <string>

#include "model/face_table.h"
#include "model/image.h"

class CTexFolder;

class CTexture {
public:
    static constexpr uint32_t MaxFaces = 255;

    uint8_t faceCount = 0;
    CFaceTable faces;
    std::string name;
    bool marked = false;
    CTexFolder* parent = nullptr;

    CTexture() = default;
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;
    virtual ~CTexture();

    static_assert(MaxFaces == CFaceTable::Capacity);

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
