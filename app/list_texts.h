#pragma once
// The texts of the list's rows: one row per face of a texture, or one per texture of a folder.
#include <array>
#include <cstdint>
#include <string>

class CTexture;
struct SFace;

using SRowTexts = std::array<std::string, 7>;  // Name, NormalMap, Dimension, Ratio, Faces, Final Size, crc

// 100 - payload / raw * 100, truncated toward zero. `raw` must not be 0.
int64_t FaceRatio(uint64_t rawSize, uint64_t payloadSize);
SRowTexts FaceRowTexts(const CTexture& texture, uint32_t face);
SRowTexts TextureRowTexts(const CTexture& texture);
