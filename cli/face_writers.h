#pragma once
// The file formats `plq extract` writes a face in, by name.
#include <string>
#include <vector>

#include "model/texture.h"
#include "pictures/dds_writer.h"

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
// "dds" (NAME.dds in the format and with the mips of DdsExtractOptions()).
const std::vector<SFaceFormat>& FaceFormats();
const SFaceFormat* FindFaceFormat(const std::string& name);

// How `plq extract --format dds` writes: --bc and --no-mips set these before the faces are
// written.
SDdsWriteOptions& DdsExtractOptions();
// A six-face texture as one DDS cube map at `path`; false after a message when it cannot be
// written.
bool WriteDdsCube(const CTexture& texture, const std::string& path);
