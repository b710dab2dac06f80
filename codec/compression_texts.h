#pragma once
// The words the editor and plq show for compression: the names of the settings and methods, and
// the ratio of the packed payload to the raw pixels.
#include <cstdint>
#include <string>

#include "codec/face_pack.h"

// The Compression menu's name of a setting: "Auto", "None", "Sector" or "BZ2".
const char* CompressionModeName(CompressionMode mode);
// The name of the method stored in a record's flags, as the menu names the setting that writes
// it (raw is "None"); null for a method the program does not know.
const char* MethodName(uint8_t method);

// 100 - payload / raw * 100, truncated toward zero. `rawSize` must not be 0.
int64_t FaceRatio(uint64_t rawSize, uint64_t payloadSize);
// A ratio as the list and the status bar show it: "50%", "-125%".
std::string RatioText(int64_t ratio);
