#pragma once
// Keeping the results of "Create NormalMap" / "Create HeightMap" once the editor's OK has filled
// the result store: as new faces of the same texture (one face was edited) or as a new texture
// beside the source (a whole texture was edited). Shared by the editor's commands and plq.
#include <cstdint>
#include <optional>
#include <string>

#include "model/folder.h"
#include "model/texture.h"
#include "codec/face_pack.h"
#include "imaging/normal_map.h"

// Appends a copy of every result to `target`, flagged as a normal map or not, and packs it with
// `mode` (all of them together, on every core). Results beyond the 255-face limit are dropped. Returns the
// number of faces appended.
uint32_t appendResults(CTexture& target, bool asNormalMaps, CompressionMode mode,
                       const SOutput& output = normalMapOutput);

// Name of the texture a whole-texture run creates in `folder`: the source's name, with "0"
// appended when it is shorter than 8 characters and does not end in a digit, then advanced with
// NextName while a texture of `folder` has it. nullopt when every candidate is taken.
std::optional<std::string> derivedTextureName(const CTexFolder& folder, const std::string& sourceName);

// Stores the results as the commands do: wholeTexture false appends them to `source`; true
// creates the texture named by derivedTextureName in `folder` (even when no result arrived) and
// appends them there. Returns the texture that received the results, or null when no free name
// was left (nothing is stored then).
CTexture* storeResults(CTexFolder& folder, CTexture& source, bool wholeTexture, bool asNormalMaps,
                       CompressionMode mode, const SOutput& output = normalMapOutput);
