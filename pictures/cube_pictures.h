#pragma once
// Cube maps brought in from pictures: one picture in a cube-map layout (imaging/cube_layout.h),
// or six pictures whose file names name their directions. Either way the result is six faces in
// the slot order of imaging/cube_faces.h.
//
// A file name names a direction when its stem (the name without its last extension), in any
// letter case, is one of these words or ends in one after "_", "-", "." or " ":
//
//   +X: posx px right  +x      -X: negx nx left   -x
//   +Y: posy py top    +y      -Y: negy ny bottom -y
//   +Z: posz pz front  +z      -Z: negz nz back   -z
//
// ("sky_posx.png", "Right.jpg", "cube+x.tga" and "-Z.png" all name theirs.)
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/cube_faces.h"
#include "model/folder.h"
#include "model/image.h"

// The direction `path`'s file name names, if any.
std::optional<CubeDirection> CubeDirectionOfName(const std::string& path);
// The file name's stem without the direction word and the separators before it: the name a
// texture of six such pictures takes ("sky_posx.png" -> "sky"; "posx.png" -> "").
std::string CubeNameWithoutDirection(const std::string& path);
// The name a new cube map of `firstFile` (and the files beside it) is offered: that stem as a
// stored name (Latin-1, cut to 8 bytes), or "cube" when nothing is left of it.
std::string CubeTextureName(const std::string& firstFile);

// `files` (six) ordered by slot. False, with the reason, when a name names no direction or two
// name the same one.
bool OrderCubeFiles(const std::vector<std::string>& files, std::vector<std::string>& bySlot, std::string& reason);

// Reads the cube map of one picture or six and returns its six faces in slot order. Empty, with
// the reason (the file named), when a picture cannot be read, the one picture is no cube-map
// layout, the six pictures' names do not name each direction once, or their sizes differ.
std::vector<std::unique_ptr<CImage>> LoadCubeFaces(const std::vector<std::string>& files, std::string& reason);

// The side the faces take by default: the cell's side brought up to a power of two of at least
// 64, as the picture import proposes.
uint32_t ProposedCubeSide(uint32_t side);

// Makes the new texture `name` (free) of `folder` with `faces` (six, slot order, taken) as its
// faces, each resampled to side x side and left unpacked for the caller to pack together. Null,
// with the reason, when a face is too large to pack.
CTexture* ImportCubeUnpacked(std::vector<std::unique_ptr<CImage>>& faces, uint32_t side, const std::string& name,
                             CTexFolder& folder, std::string& reason);

// Writes the six faces of the cube map `texture` as one PNG picture in `layout`: the faces' own
// pixels, nothing drawn between or over them. False, with the reason, when the texture is no
// cube map, its faces cannot share a picture, or the file cannot be written.
enum class CubeLayout : uint8_t;
bool ExportCubePicture(const CTexture& texture, CubeLayout layout, const std::string& path, std::string& reason);

// The six pictures of a cube map's faces: `stem` with "_posx", "_negx", "_posy", "_negy", "_posz"
// and "_negz" (in that direction order), names the six-file import reads back.
std::vector<std::string> CubeFaceStems(const std::string& stem);
// Writes each face of the cube map `texture` as a PNG picture of its own pixels, the face of
// direction d at paths[d]. False, with the reason (the file named), when the texture is no cube
// map or a file cannot be written; the files written before it stay.
bool ExportCubeFaces(const CTexture& texture, const std::vector<std::string>& paths, std::string& reason);
