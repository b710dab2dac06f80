#pragma once
// The first faces of an archive whose tree has been read (Reopen) and not loaded: what a
// thumbnail draws. Only the records asked for are read from the document's `faceFile` and decoded; the load
// queue and the tree stay as the tree walk left them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/image.h"
#include "model/texture.h"

class CDocument;

struct SFirstFace {
    const CTexture* texture = nullptr;
    std::unique_ptr<CImage> image;
};

// Face 0 of each of the first `count` textures in tree order (a folder's textures, by name,
// before its subfolders', as the folder walk visits them) that has a face. A texture whose face 0
// cannot be unpacked is passed over for the next one, and named in `skipped` (its path and why).
std::vector<SFirstFace> UnpackFirstFaces(const CDocument& document, uint32_t count, std::vector<std::string>& skipped);
