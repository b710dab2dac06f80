#pragma once
// What the status bar says about the selection: a folder with everything below it, a texture,
// one face, or several rows of the list. Names are the archive's bytes; the texts are Latin-1.
#include <cstdint>
#include <string>
#include <vector>

class CTexFolder;
class CTexture;

// "512 bytes", "1.5 KiB", "3.2 MiB", "1.1 GiB": binary units, one decimal.
std::string SizeText(uint64_t bytes);
// "stone: 3 textures, 4 faces, 1.2 MiB packed, 3.4 MiB unpacked", counting every subfolder.
std::string FolderStatus(const CTexFolder& folder);
// "brick: 6 faces, 1024 x 1024, 3 channels, Sector, 2.1 MiB packed, ratio 88%"; a size, channel
// count or method that differs between faces reads "mixed sizes", "mixed channels", "mixed methods".
std::string TextureStatus(const CTexture& texture);
// "brick face 2: 1024 x 1024 x 3, normal map, BZ2, 412503 / 3145728 bytes, CRC 1A2B3C4D".
std::string FaceStatus(const CTexture& texture, uint32_t face);
// Several rows of the list: "3 textures selected: 12 faces, 1.2 MiB packed" or
// "2 faces selected: 1.5 KiB packed".
std::string TexturesStatus(const std::vector<const CTexture*>& textures);
std::string FacesStatus(const CTexture& texture, const std::vector<uint32_t>& faces);

// One file an import left out, and why ("cancelled", "not read", "no pixels").
struct SSkippedFile {
    std::string name;  // the file's name without its folder, as UTF-8 (the summary is UTF-8)
    std::string reason;
};
// The end of an import of several files: "7 imported", "7 imported, 1 skipped: npot.png
// (cancelled)"; at most three skipped files are named, then "and N more".
std::string ImportSummary(int imported, const std::vector<SSkippedFile>& skipped);
