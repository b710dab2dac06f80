#pragma once
// Archives of flat-coloured faces written through the document, for tests whose expected pixels
// are worked out by hand: every pixel of a face has the one colour its description gives.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "codec/face_pack.h"
#include "document/document.h"

namespace testsupport {

struct SFlatFace {
    uint32_t width = 64, height = 64;
    uint8_t channels = 3;
    std::array<uint8_t, 4> colour{0, 0, 0, 255};
    CompressionMode mode = CompressionMode::None;
    bool normal = false;
};
using FlatTextures = std::vector<std::pair<std::string, std::vector<SFlatFace>>>;

// Writes `path` with the textures ("name" or "folder/name"); false when a face cannot be packed
// or the save fails. Leaves the program state reset.
inline bool WriteFlatArchive(const std::string& path, const FlatTextures& textures) {
    ResetProgramState();
    NewArchive(path);
    bool packed = true;
    for (const auto& [texturePath, faces] : textures) {
        CTexFolder* folder = &rootFolder;
        std::string name = texturePath;
        if (const size_t slash = texturePath.find('/'); slash != std::string::npos) {
            folder = rootFolder.findOrCreate(texturePath.substr(0, slash));
            name = texturePath.substr(slash + 1);
        }
        CTexture* t = folder->textures.findOrCreate(name);
        t->parent = folder;
        for (const SFlatFace& flat : faces) {
            auto* image = new CImage(flat.width, flat.height, flat.channels);
            image->normalMap = flat.normal;
            for (uint32_t y = 0; y < flat.height; ++y)
                for (uint32_t x = 0; x < flat.width; ++x)
                    for (uint32_t c = 0; c < flat.channels; ++c) image->setChannel(x, y, c, flat.colour[c]);
            packed = PackFace(*t->appendFace(image), flat.mode) && packed;
        }
    }
    const bool saved = packed && SaveArchive().saved;
    ResetProgramState();
    return saved;
}

}  // namespace testsupport
