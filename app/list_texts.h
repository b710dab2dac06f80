#pragma once
// The texts of the list's rows: one row per face of a texture, or one per texture of a folder.
#include <array>
#include <cstdint>
#include <string>

#include "codec/compression_texts.h"  // FaceRatio, the ratio the rows show

class CTexture;
struct SFace;

using SRowTexts = std::array<std::string, 7>;  // Name, NormalMap, Dimension, Ratio, Faces, Final Size, crc

SRowTexts FaceRowTexts(const CTexture& texture, uint32_t face);
SRowTexts TextureRowTexts(const CTexture& texture);
