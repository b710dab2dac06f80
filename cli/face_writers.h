#pragma once
// The file formats `plq extract` writes a face in, by name.
#include <string>
#include <vector>

#include "archive/texture.h"

// Writes `face` of `texture` to `path` (no extension added); false after a message when the file
// cannot be written.
using FaceWriter = bool (*)(const CTexture& texture, const SFace& face, const std::string& path);

struct SFaceFormat {
    const char* name;
    FaceWriter write;
};

// "tex" (version-2 texture file, the default) and "raw" (the pixel buffer's bytes), plus any
// picture formats the build has.
const std::vector<SFaceFormat>& FaceFormats();
const SFaceFormat* FindFaceFormat(const std::string& name);
