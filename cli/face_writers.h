#pragma once
// The file formats `plq extract` writes a face in, by name.
#include <string>
#include <vector>

#include "model/texture.h"

// Writes `face` of `texture` to `path`; false after a message when the file
// cannot be written.
using FaceWriter = bool (*)(const CTexture& texture, const SFace& face, const std::string& path);

struct SFaceFormat {
    const char* name;
    const char* extension;  // added to the export file name
    FaceWriter write;
};

// "tex" (version-2 texture file, the default), "raw" (the pixel buffer's bytes), "bmp" (the
// editor's bitmap export: NAME.bmp plus NAME.alpha.bmp for alpha) and "png" (NAME.png, with alpha
// where the face has it).
const std::vector<SFaceFormat>& FaceFormats();
const SFaceFormat* FindFaceFormat(const std::string& name);
