#pragma once
// Pictures and texture files brought into an archive by plq add: one picture as the editor's
// "Image(s)..." imports it, and --into, which makes the files faces of one texture.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/plq.h"
#include "model/folder.h"

// --size "WxH": powers of two from 64 to 32768. Throws PlqError otherwise.
std::pair<uint32_t, uint32_t> ParseSize(const std::string& text);

// Imports the picture `file` as the new texture `name` (free) of `folder`: brought to `size`
// (empty: the import's proposal), its alpha from the companion beside it, its face left for
// PackFaces. Throws PlqError when it cannot be read.
CTexture* ImportPictureAs(const std::string& file, const std::string& name, CTexFolder& folder, const std::string& size);

// plq add --into: `files` (pictures and texture files, in this order) become the last faces of
// the texture at the typed path `into` (folders and name, "/"-joined), which is made when
// missing, in one step of the operations; the archive is saved only when every file was taken.
void AddFacesInto(const std::string& archive, const std::vector<std::string>& files, const std::string& into,
                  const std::string& size, SPlqRun& io);
