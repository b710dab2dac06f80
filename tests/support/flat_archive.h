#pragma once
// Archives of flat-coloured faces written through the document, for tests whose expected pixels
// are worked out by hand: every pixel of a face has the one colour its description gives.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "codec/face_pack.h"
#include "document/document.h"
#include "support/flat_face.h"

namespace testsupport {

using FlatTextures = std::vector<std::pair<std::string, std::vector<SFlatFace>>>;

// Writes `path` with the textures ("name" or "folder/name") through a document of its own; false
// when a face cannot be packed or the save fails.
inline bool WriteFlatArchive(const std::string& path, const FlatTextures& textures) {
    CDocument document;
    NewArchive(document, path);
    bool packed = true;
    for (const auto& [texturePath, faces] : textures) {
        CTexFolder* folder = &document.rootFolder;
        std::string name = texturePath;
        if (const size_t slash = texturePath.find('/'); slash != std::string::npos) {
            folder = document.rootFolder.findOrCreate(texturePath.substr(0, slash));
            name = texturePath.substr(slash + 1);
        }
        CTexture* t = folder->textures.findOrCreate(name);
        t->parent = folder;
        for (const SFlatFace& flat : faces) packed = PackFace(*t->appendFace(FlatImage(flat)), flat.mode) && packed;
    }
    return packed && SaveArchive(document).saved;
}

}  // namespace testsupport
